#pragma once
// Parameterised commands: CAdoCommand holds SQL text with "?" placeholders and its
// parameters; CAdoParameter one parameter (name, type, size, direction, value). Input
// parameters are bound to the placeholders in the order they were appended. Every failure is
// caught and answered with the failure value of the operation; nothing is logged.
#include "public/ado/AdoConnection.h"
#include "public/ado/AdoConstants.h"
#include "public/ado/AdoVariant.h"

#include <QString>

#include <cstdint>
#include <memory>
#include <vector>

namespace ado {
struct ParameterObject {
    QString name;
    long type = adEmpty;
    long size = 0;
    long direction = adParamInput;
    uint8_t precision = 0;
    uint8_t numericScale = 0;
    CAdoVariant value;
};
}  // namespace ado
using ParameterPtr = std::shared_ptr<ado::ParameterObject>;

class CAdoParameter {
public:
    CAdoParameter();
    CAdoParameter(long dataType, long size, long direction, const QString& name);
    virtual ~CAdoParameter();
    CAdoParameter(CAdoParameter&&) = default;
    CAdoParameter& operator=(CAdoParameter&&) = default;

    // A non-null parameter replaces the wrapped one; returns the wrapped one.
    ParameterPtr Attach(const ParameterPtr& parameter);
    const ParameterPtr& GetParameter() const { return m_parameter; }

    QString GetName() const;
    bool SetName(const QString& name);
    long GetType() const;
    bool SetType(long dataType);
    long GetSize() const;
    bool SetSize(long size);
    long GetDirection() const;
    bool SetDirection(long direction);
    bool SetPrecision(uint8_t precision);
    bool SetNumericScale(uint8_t scale);

    bool GetValue(COleDateTime& value) const;
    bool GetValue(QString& value) const;
    bool GetValue(double& value) const;
    bool GetValue(int32_t& value) const;
    bool GetValue(int16_t& value) const;
    bool GetValue(uint8_t& value) const;
    bool GetValue(bool& value) const;

    // Store the value with its type tag; a size of 0 becomes the value's size first. An empty
    // text stores NULL.
    bool SetValue(float value);
    bool SetValue(int16_t value);
    bool SetValue(uint8_t value);
    bool SetValue(const COleDateTime& value);
    bool SetValue(const QString& value);
    bool SetValue(const char* utf8) { return SetValue(QString::fromUtf8(utf8)); }
    bool SetValue(double value);
    bool SetValue(int32_t value);
    bool SetValue(bool value);
    bool SetValue(const CAdoVariant& value);

private:
    bool Store(const CAdoVariant& value, long sizeWhenZero);

    ParameterPtr m_parameter;
    QString m_name;
};

class CAdoCommand {
public:
    CAdoCommand();
    CAdoCommand(CAdoConnection* connection, const QString& commandText = QString(), long commandType = adCmdText);
    virtual ~CAdoCommand();
    CAdoCommand(const CAdoCommand&) = delete;
    CAdoCommand& operator=(const CAdoCommand&) = delete;

    bool SetConnection(CAdoConnection* connection);
    bool SetCommandText(const QString& text);
    bool SetCommandType(long commandType);
    bool SetCommandTimeOut(long seconds);
    long GetState() const { return adStateClosed; }
    bool Cancel() { return true; }

    const std::vector<ParameterPtr>& GetParameters() const { return m_parameters; }
    ParameterPtr GetParameter(long index) const;
    ParameterPtr GetParameter(const QString& name) const;
    CAdoVariant GetParameterValue(long index) const;
    CAdoVariant GetParameterValue(const QString& name) const;
    // A wrapper attached to that parameter, or one holding a fresh parameter when there is none.
    CAdoParameter GetParam(long index) const;
    CAdoParameter GetParam(const QString& name) const;

    // A new parameter (not yet appended).
    ParameterPtr CreateParameter(const QString& name, long dataType, long direction, long size,
                                 const CAdoVariant& value = CAdoVariant());
    // 0 on success.
    long Append(const ParameterPtr& parameter);
    // Runs the command with its input parameters; a record set (closed for statements that
    // return no rows), or null on failure.
    [[nodiscard]] RecordsetPtr Execute(long options = adCmdText);
    [[nodiscard]] RecordsetPtr Execute(int32_t* recordsAffected, long options);

private:
    CAdoConnection* m_connection = nullptr;
    QString m_text;
    long m_type = adCmdText;
    long m_timeout = 30;
    std::vector<ParameterPtr> m_parameters;
};
