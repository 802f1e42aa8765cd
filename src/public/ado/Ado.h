#pragma once
// The database layer in one include: connection, record set, commands and parameters, value
// conversions.
#include "public/ado/AdoCommand.h"
#include "public/ado/AdoConnection.h"
#include "public/ado/AdoConvert.h"
#include "public/ado/AdoRecordSet.h"
#include "public/ado/AdoText.h"
