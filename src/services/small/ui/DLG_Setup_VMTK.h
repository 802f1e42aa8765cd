#pragma once
// The bus-company dialogs: the settings of the company's table folder with its fleet and line
// lists (235 "公交信息设置"), the fleet editor (237), the line editor (238) and the message
// builder the SMS list's button 1436 opens (240 "取公交统计数据"). No table is read, so the
// builder works as a plain text entry.
#include "foundation/ConnectionSettings.h"

#include <QDialog>

class CReportCtrl;
class DLG_Send;
class QComboBox;
class QDateTimeEdit;
class QLineEdit;
class QPlainTextEdit;

class DLG_Setup_VMTK : public QDialog {
    Q_OBJECT
public:
    enum : int { IDD = 235, IDC_FOLDER = 1429, IDC_BROWSE = 1430, IDC_FLEETS = 1431, IDC_LINES = 1432 };
    explicit DLG_Setup_VMTK(QWidget* parent = nullptr);
    void SetSettings(const ConnectionSettings& settings);
    const ConnectionSettings& GetSettings() const { return m_settings; }
    // Button 1430: a folder picked in the browser becomes the folder; one longer than the
    // settings' field holds is refused and the folder stays as it was.
    void OnBrowse();
    // Applies a picked folder; false when it does not fit.
    bool SetFolder(const QString& folder);
    void OnOK();
    QString Folder() const { return m_folder; }
    QString FleetTable() const { return m_fleetTable; }
    QString LineTable() const { return m_lineTable; }

private:
    void BuildPaths();

    ConnectionSettings m_settings;
    QString m_folder;
    QString m_fleetTable;
    QString m_lineTable;
    bool m_closing = false;
    QLineEdit* m_folderEdit = nullptr;
    CReportCtrl* m_fleets = nullptr;
    CReportCtrl* m_lines = nullptr;
};

class DLG_Setup_VMTK_CD : public QDialog {
    Q_OBJECT
public:
    enum : int { IDD = 237, IDC_FLEET = 1433, IDC_CHIEF = 1435, IDC_MOBILE = 1437 };
    explicit DLG_Setup_VMTK_CD(QWidget* parent = nullptr);
    void SetValues(const QString& fleet, const QString& chief, const QString& mobile);
    void OnOK();

private:
    QLineEdit* m_fleet = nullptr;
    QLineEdit* m_chief = nullptr;
    QLineEdit* m_mobile = nullptr;
};

class DLG_Setup_VMTK_Line : public QDialog {
    Q_OBJECT
public:
    enum : int { IDD = 238, IDC_LINE = 1434 };
    explicit DLG_Setup_VMTK_Line(QWidget* parent = nullptr);
    void SetLine(const QString& line);
    void OnOK();

private:
    QLineEdit* m_line = nullptr;
};

class DLG_Setup_VMTK_GetMsg : public QDialog {
    Q_OBJECT
public:
    enum : int { IDD = 240, IDC_FLEET = 1438, IDC_DATE = 1439, IDC_PLATE = 1483, IDC_QUERY = 1485, IDC_TEXT = 1440,
                 IDC_ALL_FLEETS = 3 };
    explicit DLG_Setup_VMTK_GetMsg(QWidget* parent = nullptr);
    void SetSettings(const ConnectionSettings& settings);
    QString MessageText() const;
    void OnOK();

private:
    void OnFleetChange();

    ConnectionSettings m_settings;
    bool m_closing = false;
    QComboBox* m_fleet = nullptr;
    QDateTimeEdit* m_date = nullptr;
    QLineEdit* m_plate = nullptr;
    QPlainTextEdit* m_text = nullptr;
};

namespace small {
// Opens the message builder for an SMS send list; on OK its text becomes the list's message,
// the caret at its end.
void RunBusMessage(DLG_Send* list);
// Registers the SMS send list with the builder behind its button 1436.
void RegisterBusMessage();
}  // namespace small
