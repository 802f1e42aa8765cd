#pragma once
// One database value with its type tag, as record sets hand them out and take them in.
// A record set produces: VT_NULL (NULL), VT_I4 (integers; VT_I8 beyond 32 bits), VT_R8 (reals),
// VT_BSTR (text), VT_DATE (date columns) and VT_ARRAY|VT_UI1 (binary data). Setters and
// parameters may build the other tags (VT_I2, VT_UI1, VT_BOOL, VT_R4, VT_CY, ...).
#include "platform/OleDateTime.h"
#include "public/ado/AdoConstants.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <cstddef>
#include <cstdint>

class CAdoVariant {
public:
    CAdoVariant() = default;                       // VT_EMPTY
    CAdoVariant(std::nullptr_t) : m_vt(VT_NULL) {}
    CAdoVariant(const QString& text) : m_vt(VT_BSTR), m_text(text) {}
    CAdoVariant(const char* utf8) : m_vt(VT_BSTR), m_text(QString::fromUtf8(utf8)) {}
    CAdoVariant(const char16_t* text) : m_vt(VT_BSTR), m_text(text ? QString::fromUtf16(text) : QString()) {}
    CAdoVariant(int32_t v) : m_vt(VT_I4), m_int(v) {}
    CAdoVariant(uint32_t v) : m_vt(VT_UI4), m_int(v) {}
    CAdoVariant(int16_t v) : m_vt(VT_I2), m_int(v) {}
    CAdoVariant(uint8_t v) : m_vt(VT_UI1), m_int(v) {}
    CAdoVariant(int64_t v) : m_vt(VT_I8), m_int(v) {}
    CAdoVariant(float v) : m_vt(VT_R4), m_real(v) {}
    CAdoVariant(double v) : m_vt(VT_R8), m_real(v) {}
    CAdoVariant(bool v) : m_vt(VT_BOOL), m_int(v ? -1 : 0) {}
    // A valid date gives VT_DATE; an invalid or null one an empty value (VT_EMPTY).
    CAdoVariant(const COleDateTime& v);
    // A valid amount gives VT_CY, a null one VT_NULL, an invalid one VT_ERROR (refused by setters).
    CAdoVariant(const COleCurrency& v);
    CAdoVariant(const QByteArray& bytes) : m_vt(VT_ARRAY | VT_UI1), m_bytes(bytes) {}

    // Any tag with an integer payload (VT_I1, VT_UI2, VT_INT, VT_UINT, VT_VOID, VT_UI8, ...).
    static CAdoVariant FromInteger(uint16_t vt, int64_t value);
    // VT_R4, VT_R8 or VT_DECIMAL (the decimal held as its double value).
    static CAdoVariant FromReal(uint16_t vt, double value);
    // A value of a tag the database layer does not produce (VT_DISPATCH, VT_ERROR, arrays ...).
    static CAdoVariant FromTag(uint16_t vt);

    uint16_t vt() const { return m_vt; }
    bool IsNull() const { return m_vt == VT_NULL || m_vt == VT_EMPTY; }
    bool IsByteArray() const { return m_vt == (VT_ARRAY | VT_UI1); }

    int64_t Integer() const { return m_int; }      // integer tags, VT_BOOL (-1/0), VT_CY (1/10000)
    double Real() const { return m_real; }          // VT_R4, VT_R8, VT_DECIMAL
    const QString& Text() const { return m_text; }   // VT_BSTR, VT_LPSTR, VT_LPWSTR
    const QByteArray& Bytes() const { return m_bytes; }
    const COleDateTime& Date() const { return m_date; }
    COleCurrency Currency() const { return COleCurrency::FromRaw(m_int); }

    bool operator==(const CAdoVariant& other) const;
    bool operator!=(const CAdoVariant& other) const { return !(*this == other); }

private:
    uint16_t m_vt = VT_EMPTY;
    int64_t m_int = 0;
    double m_real = 0.0;
    QString m_text;
    QByteArray m_bytes;
    COleDateTime m_date;
};

// Values bound, in order, to the "?" placeholders of a statement.
using AdoParams = QList<CAdoVariant>;
