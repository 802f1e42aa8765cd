#pragma once
// The pages of the page host. Every page is a captionless child widget that the host shows
// with ShowPage(false) and hides with HidePage(); a page loads its data lazily: on its first
// showing, and again after its today/all mode or its backup file changed.
#include <QString>
#include <QWidget>

class QLabel;

class CPage : public QWidget {
    Q_OBJECT
public:
    explicit CPage(QWidget* parent = nullptr);

    // Shows the page; loads its data when `reload` is set or the page is not loaded.
    virtual bool ShowPage(bool reload);
    // Hides the page. A page that must not be left now returns false.
    virtual bool HidePage();
    // Today-only or all-records mode; a change makes the next showing reload.
    virtual void SetTodayOnly(bool today);
    // The database file the page reads next (empty: the account's own database); the next
    // showing reopens and reloads.
    virtual void SetBackupFile(const QString& path);

    bool IsTodayOnly() const { return m_todayOnly; }
    QString BackupFile() const { return m_backupFile; }
    bool IsLoaded() const { return m_loaded; }
    // The next showing loads the page again.
    void ReloadWhenShown() { m_loaded = false; }

protected:
    // Fills the page; called by ShowPage when the page loads.
    virtual void LoadPage() {}
    void MarkForReload() { m_loaded = false; }

private:
    bool m_loaded = false;
    bool m_todayOnly = false;
    QString m_backupFile;
};

// Pages that list the contacts or accounts of one group of a book.
class CGroupPage {
public:
    virtual ~CGroupPage() = default;
    // Lists the group whose row has this UserID (-1: the whole book or no group, as the book
    // defines it). False when the group row cannot be read.
    virtual bool ShowGroup(int userId) = 0;
};

// Stands in for a page whose own widget has not been registered with the page host: shows
// the page's title, its mode and how often it loaded.
class CPlaceholderPage : public CPage, public CGroupPage {
    Q_OBJECT
public:
    CPlaceholderPage(int slot, QWidget* parent = nullptr);

    bool ShowGroup(int userId) override;
    void SetBackupFile(const QString& path) override;
    void SetTodayOnly(bool today) override;

    int Slot() const { return m_slot; }
    QString Title() const;
    int LoadCount() const { return m_loadCount; }
    int ShownGroup() const { return m_group; }
    QString StatusText() const;

protected:
    void LoadPage() override;

private:
    void UpdateStatus();

    int m_slot;
    int m_loadCount = 0;
    int m_group = -1;
    QLabel* m_title = nullptr;
    QLabel* m_status = nullptr;
};
