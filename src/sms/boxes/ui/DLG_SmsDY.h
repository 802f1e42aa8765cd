#pragma once
// The common phrases (dialog 176): categories on the left, the phrases of the selected category
// on the right, both edited here. In choosing mode (the default) OK hands the selected phrase
// back; as a plain manager OK reads "确 定(&O)" and a double-click edits the phrase.
#include "sms/boxes/Phrases.h"
#include "platform/ui/ModalRun.h"

#include <QDialog>
#include <QString>

class CAdoConnection;
class CAdoRecordSet;
class CReportCtrl;
class QPushButton;

class DLG_SmsDY : public QDialog {
    Q_OBJECT
public:
    enum : int {
        IDD = 176, IDC_CATEGORIES = 1235, IDC_PHRASES = 1229, IDC_ADD = 1230, IDC_MODIFY = 1231, IDC_DELETE = 1233,
        IDC_ADD_CATEGORY = 1237, IDC_MODIFY_CATEGORY = 1239, IDC_DELETE_CATEGORY = 1241
    };
    static inline const QString kCategoryColumns = QStringLiteral(" 短语类别,160;");
    static inline const QString kPhraseColumns = QStringLiteral("      短语内容,280;");

    explicit DLG_SmsDY(QWidget* parent = nullptr);
    ~DLG_SmsDY() override;

    // The caller's record set: the dialog works on its connection.
    void SetRecordSet(CAdoRecordSet* rs) { m_rs = rs; }
    void SetChoosing(bool choosing) { m_choosing = choosing; }
    int DoModal();
    QString GetChosenPhrase() const { return m_chosen; }

    // The phrases of the selected category again (nothing while categories load or more than
    // one category is selected).
    void LoadPhrases();
    void OnAddPhrase();
    void OnModifyPhrase();
    void OnDeletePhrase();
    void OnAddCategory();
    void OnModifyCategory();
    void OnDeleteCategory();

    CReportCtrl* Categories() const { return m_categories; }
    CReportCtrl* Phrases() const { return m_phrases; }
    bool PhrasesLoaded() const { return m_phrasesLoaded; }

    void accept() override;
    void done(int result) override;

private:
    void OnInitDialog();
    CAdoConnection* Database() const;
    // Runs an editor (phrase or category) on `text`; true on OK with the edited text.
    bool Edit(bool category, QString& text);

    CAdoRecordSet* m_rs = nullptr;
    CReportCtrl* m_categories = nullptr;
    CReportCtrl* m_phrases = nullptr;
    QPushButton* m_ok = nullptr;
    int32_t m_category = 0;            // the category whose phrases are shown
    QString m_categoryText;            // its id as text
    bool m_phrasesLoaded = false;
    bool m_loadingCategories = false;
    bool m_choosing = true;
    QString m_chosen;
};

// The editor of one phrase (dialog 178) or one category (dialog 227): OK refuses an empty text.
class DLG_SmsDY_Add : public QDialog {
    Q_OBJECT
public:
    enum : int { IDD = 178, IDC_TEXT = 1232 };
    static constexpr int kMaxChars = 1000;
    explicit DLG_SmsDY_Add(QWidget* parent = nullptr);
    void SetText(const QString& text);
    QString GetText() const { return m_text; }
    int DoModal() { return platform::RunModal(*this) == QDialog::Accepted ? 1 : 2; }
    void accept() override;

private:
    class QPlainTextEdit* m_edit = nullptr;
    QString m_text;
};

class DLG_SmsDYType_Add : public QDialog {
    Q_OBJECT
public:
    enum : int { IDD = 227, IDC_TEXT = 1409 };
    static constexpr int kMaxChars = 50;
    explicit DLG_SmsDYType_Add(QWidget* parent = nullptr);
    void SetText(const QString& text);
    QString GetText() const { return m_text; }
    int DoModal() { return platform::RunModal(*this) == QDialog::Accepted ? 1 : 2; }
    void accept() override;

private:
    class QLineEdit* m_edit = nullptr;
    QString m_text;
};
