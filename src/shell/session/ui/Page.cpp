#include "shell/session/ui/Page.h"

#include "shell/session/PageTable.h"

#include <QFileInfo>
#include <QLabel>
#include <QVBoxLayout>

CPage::CPage(QWidget* parent) : QWidget(parent)
{
    setAutoFillBackground(true);
}

bool CPage::ShowPage(bool reload)
{
    show();
    if (reload || !m_loaded) {
        // The flag is set before the load, so a LoadPage that calls MarkForReload keeps its
        // request for the next showing.
        m_loaded = true;
        LoadPage();
    }
    return true;
}

bool CPage::HidePage()
{
    hide();
    return true;
}

void CPage::SetTodayOnly(bool today)
{
    // Setting the same mode again keeps the loaded data. SetBackupFile makes no such comparison
    // and forces a reload even for the same path.
    if (today != m_todayOnly) {
        m_todayOnly = today;
        m_loaded = false;
    }
}

void CPage::SetBackupFile(const QString& path)
{
    m_backupFile = path;
    m_loaded = false;
}

CPlaceholderPage::CPlaceholderPage(int slot, QWidget* parent) : CPage(parent), m_slot(slot)
{
    setObjectName(QString::fromLatin1(session::PageAt(slot).className));
    auto* layout = new QVBoxLayout(this);
    m_title = new QLabel(Title(), this);
    QFont font = m_title->font();
    font.setPointSizeF(font.pointSizeF() * 1.5);
    font.setBold(true);
    m_title->setFont(font);
    m_status = new QLabel(this);
    m_status->setWordWrap(true);
    layout->addWidget(m_title);
    layout->addWidget(m_status);
    layout->addStretch(1);
    // Must come last, as it writes to both labels.
    UpdateStatus();
}

QString CPlaceholderPage::Title() const
{
    return QString::fromUtf16(session::PageAt(m_slot).title);
}

bool CPlaceholderPage::ShowGroup(int userId)
{
    // Only the id is stored; nothing is loaded, and -1 drops the group line from the text.
    m_group = userId;
    UpdateStatus();
    return true;
}

void CPlaceholderPage::SetBackupFile(const QString& path)
{
    CPage::SetBackupFile(path);
    UpdateStatus();
}

void CPlaceholderPage::SetTodayOnly(bool today)
{
    CPage::SetTodayOnly(today);
    UpdateStatus();
}

void CPlaceholderPage::LoadPage()
{
    ++m_loadCount;
    UpdateStatus();
}

QString CPlaceholderPage::StatusText() const
{
    return m_status->text();
}

void CPlaceholderPage::UpdateStatus()
{
    QStringList lines;
    const QString title = Title();
    const QList<int> numbers = session::NumbersOfSlot(m_slot);
    // A slot can serve several page numbers; one of them with a day mode is enough to show the
    // mode line.
    bool hasDayMode = false;
    for (int number : numbers) {
        if (session::PageNumber(number)->day != session::DayMode::Unchanged)
            hasDayMode = true;
    }
    if (hasDayMode)
        lines << (IsTodayOnly() ? QStringLiteral("当天记录") : QStringLiteral("全部记录"));
    if (!BackupFile().isEmpty())
        lines << QStringLiteral("备份文件：%1").arg(QFileInfo(BackupFile()).fileName());
    if (m_group != -1)
        lines << QStringLiteral("用户组：%1").arg(m_group);
    lines << QStringLiteral("此页面尚未提供。");
    m_title->setText(title);
    m_status->setText(lines.join(QLatin1Char('\n')));
}
