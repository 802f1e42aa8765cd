#pragma once
// The dialog in which the user writes one message to a whole group: a text or a picture, sent
// at once or at a chosen time. It only fills the message record; the groups page sends it.
#include "services/groupmsg/ui/GroupDialogs.h"

#include <QDialog>

class QCheckBox;
class QDateEdit;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QTimeEdit;

class DLG_WLBox_Group_Send : public QDialog, public groupmsg::IGroupSendDialog {
    Q_OBJECT
public:
    enum : int {
        IDD = 341, IDC_SENDER = 1787, IDC_RECIPIENT = 1788, IDC_SUBTIME = 1789, IDC_MEMBERS = 1790, IDC_SENT = 1791,
        IDC_SCHEDULED = 1792, IDC_DATE = 1793, IDC_TIME = 1794, IDC_TEXT_TYPE = 1785, IDC_PICTURE_TYPE = 1786,
        IDC_CONTENT = 1795, IDC_PICTURE = 1796, IDC_BROWSE = 1797, IDC_SINGLE = 1798
    };
    static constexpr int kTextChars = 1000;
    static constexpr int kPathChars = 500;
    static constexpr qint64 kPictureBytes = 1048576;
    static constexpr qint64 kMinPictureBytes = 11;

    explicit DLG_WLBox_Group_Send(QWidget* parent = nullptr);
    ~DLG_WLBox_Group_Send() override;

    void SetMessage(const WLMessageRecord& record, const QString& text, int viewOnly) override;
    int DoModal() override;
    WLMessageRecord GetMessage() const override { return m_record; }
    QString MessageText() const override { return m_text; }
    QString PicturePath() const override { return m_picturePath; }

    // Handlers.
    void OnInitDialog();
    void OnContentType();
    void OnBrowse();
    // 1 when the checks passed and the dialog ended with IDOK.
    int OnOK();

    QCheckBox* ScheduledBox() const { return m_scheduled; }
    QDateEdit* DateEdit() const { return m_date; }
    QTimeEdit* TimeEdit() const { return m_time; }
    QRadioButton* PictureType() const { return m_pictureType; }
    QPlainTextEdit* Content() const { return m_content; }
    QLineEdit* PictureEdit() const { return m_picture; }

protected:
    void accept() override;

private:
    void Warn(const QString& text, const QString& caption, unsigned icon);

    WLMessageRecord m_record{};
    int m_viewOnly = 0;
    QString m_text;
    QString m_picturePath;
    QLineEdit* m_sender = nullptr;
    QLineEdit* m_recipient = nullptr;
    QLineEdit* m_subTime = nullptr;
    QLineEdit* m_members = nullptr;
    QLineEdit* m_sent = nullptr;
    QCheckBox* m_scheduled = nullptr;
    QDateEdit* m_date = nullptr;
    QTimeEdit* m_time = nullptr;
    QRadioButton* m_textType = nullptr;
    QRadioButton* m_pictureType = nullptr;
    QPlainTextEdit* m_content = nullptr;
    QLineEdit* m_picture = nullptr;
    QPushButton* m_browse = nullptr;
    QLineEdit* m_single = nullptr;
};
