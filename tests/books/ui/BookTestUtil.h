#pragma once
// What the book page tests share: a books database filled directly, a main frame for the
// settings the pages read, and the rows a page's list shows.
#include "groups/GroupTestUtil.h"

#include "books/ui/BookPage.h"
#include "foundation/ui/CReportCtrl.h"
#include "shell/ui/CMainFrame.h"

#include <QCoreApplication>
#include <QPointer>
#include <QTest>

namespace booktest {

// A frame that was made but never logged in: its settings are the defaults.
struct Frame {
    QPointer<CMainFrame> frame;
    Frame()
    {
        frame = new CMainFrame;
        EXPECT_EQ(frame->Create(), 0);
        frame->KillTimer(1);
    }
    ~Frame()
    {
        if (frame) {
            frame->OnClose();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
    }
    CMainFrame* operator->() const { return frame; }
};

// `count` contacts of group `code` (null: no GroupID) with UserIDs from `firstId` on, in one
// transaction.
inline void AddContacts(grouptest::Books& books, const char* table, const QString& code, int firstId, int count)
{
    books.db.BeginTrans();
    for (int i = 0; i < count; ++i) {
        const int id = firstId + i;
        books.Contact(table, code, QStringLiteral("联系人%1").arg(id), id, QStringLiteral("139%1").arg(id, 8, 10, QLatin1Char('0')));
    }
    books.db.CommitTrans();
}

// Column `column` of every row.
inline QStringList Column(const CReportCtrl* list, int column)
{
    QStringList cells;
    for (int row = 0; row < list->GetItemCount(); ++row)
        cells << list->GetItemText(row, column);
    return cells;
}

inline QList<int> ItemData(const CReportCtrl* list)
{
    QList<int> data;
    for (int row = 0; row < list->GetItemCount(); ++row)
        data << int(list->GetItemData(row));
    return data;
}

// With PRAVLEN_SHOT_DIR set, the widget as the user sees it goes into "<dir>/<name>.png".
inline void Shot(QWidget* widget, const QString& name)
{
    const QString dir = qEnvironmentVariable("PRAVLEN_SHOT_DIR");
    if (dir.isEmpty())
        return;
    widget->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(widget->window()));
    QCoreApplication::processEvents();
    EXPECT_TRUE(widget->grab().save(dir + QLatin1Char('/') + name + QStringLiteral(".png")));
}

}  // namespace booktest
