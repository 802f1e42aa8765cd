#pragma once
// How every list of calls shows a call record: the four images and the one row writer.
#include "devices/phonebox/CallRecords.h"
#include "foundation/ui/CReportCtrl.h"

#include <QIcon>
#include <QList>

namespace phonebox {

// The images of icons 414..417 (16 x 16): incoming answered, incoming missed, outgoing
// answered, outgoing missed.
QList<QIcon> CallImages();
// Sets the call columns (kCallLogColumns) and the call images on an empty list.
void SetUpCallList(CReportCtrl& list);
// Appends a row: "%d" of its position from 1 with the record's image, then the columns in
// order, and `value` as the row's item value. Returns the row's index, -1 on failure.
int AppendCallRow(CReportCtrl& list, const _ANS_UBox_CallLog& record, CReportCtrl::ItemValue value);

}  // namespace phonebox
