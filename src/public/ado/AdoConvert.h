#pragma once
// How one database value becomes text or a number. The functions hold no state and never
// change the value. Where a conversion cannot be made (an amount too large for 32 bits, a
// real outside the integer range) they throw CAdoError; the record-set and parameter getters
// catch it and answer with their failure value.
#include "public/ado/AdoVariant.h"

#include <QString>

#include <cstdint>

// The database layer's error: the message text of the failed operation.
class CAdoError {
public:
    explicit CAdoError(QString message, int code = 0) : m_message(std::move(message)), m_code(code) {}
    const QString& Message() const { return m_message; }
    // The SQLite result code of the failure, when one is known (else 0).
    int Code() const { return m_code; }

private:
    QString m_message;
    int m_code = 0;
};

QString VariantToString(const CAdoVariant& value);
int32_t VariantToLong(const CAdoVariant& value);
double VariantToDouble(const CAdoVariant& value);
int16_t VariantToShort(const CAdoVariant& value);
uint8_t VariantToByte(const CAdoVariant& value);
bool VariantToBool(const CAdoVariant& value);
COleDateTime VariantToDateTime(const CAdoVariant& value);
COleCurrency VariantToCurrency(const CAdoVariant& value);
