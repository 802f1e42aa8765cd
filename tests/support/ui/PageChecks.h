#pragma once
// What tests of list pages read back: one column of a report list, the entries of a context
// menu, the texts of the prompts shown, and the bodies of the requests the stand-in received
// with one code; a send list's run to its end; answers of the stand-in held back.
#include "foundation/ui/CReportCtrl.h"
#include "lib/LinkHelpers.h"
#include "platform/Prompt.h"
#include "standin/StandIn.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QHeaderView>
#include <QScrollBar>
#include <QTableView>
#include <QTest>
#include <QList>
#include <QMenu>
#include <QStringList>

#include <memory>

namespace testui {

// A click of the mouse on a row of a list, as the user selects it (the list must be shown).
inline void ClickRow(CReportCtrl* list, int row)
{
    QTableView* view = list->View();
    view->scrollTo(view->model()->index(row, 0));
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(view->model()->index(row, 0)).center());
}

// A click of the mouse on a list's column heading, as the user sorts (the list must be shown).
inline void ClickHeading(CReportCtrl* list, int column)
{
    QHeaderView* header = list->View()->horizontalHeader();
    list->View()->horizontalScrollBar()->setValue(header->sectionPosition(column));
    const int x = header->sectionViewportPosition(column) + header->sectionSize(column) / 2;
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, QPoint(x, header->height() / 2));
}

inline QStringList Column(const CReportCtrl* list, int column)
{
    QStringList out;
    for (int r = 0; r < list->GetItemCount(); ++r)
        out << list->GetItemText(r, column);
    return out;
}

// The menu's entries: text and whether enabled ("-" for a separator); the menu is deleted.
inline QStringList Entries(QMenu* menu)
{
    QStringList out;
    for (QAction* a : menu->actions())
        out << (a->isSeparator() ? QStringLiteral("-") : a->text() + (a->isEnabled() ? QString() : QStringLiteral("(off)")));
    delete menu;
    return out;
}

inline QStringList Prompted()
{
    QStringList texts;
    for (const platform::PromptRecord& p : platform::Prompts::Recorded())
        texts << p.text;
    return texts;
}

// The texts of the message boxes shown (not the file and folder choosers).
inline QStringList MessagesPrompted()
{
    QStringList texts;
    for (const platform::PromptRecord& p : platform::Prompts::Recorded()) {
        if (p.kind == platform::PromptKind::Message)
            texts << p.text;
    }
    return texts;
}

// Starts the list's run, then waits for its end and for its status worker.
template <typename List>
void RunToEnd(List* list)
{
    list->OnSendButton();
    ASSERT_TRUE(list->IsSending());
    ASSERT_TRUE(testlink::WaitUntil([&] { return !list->IsSending(); }, 60000));
    ASSERT_TRUE(list->Statuses().WaitIdle(10000));
}

inline QList<QByteArray> Bodies(const standin::StandIn& server, uint32_t code)
{
    QList<QByteArray> out;
    for (const standin::Request& r : server.Requests())
        if (r.head.Command == code)
            out << r.body;
    return out;
}

// Keeps the stand-in's answers to `code` instead of sending them (a platform slow to answer);
// Release sends the ones kept so far.
class HeldReplies {
public:
    HeldReplies(standin::StandIn& server, uint32_t code) : m_server(server)
    {
        const standin::Handler answer = server.HandlerFor(code);
        server.SetHandler(code, [kept = m_kept, answer](standin::StandIn& s, const standin::Request& r) {
            *kept += answer(s, r);
            return QList<standin::Reply>();
        });
    }
    qsizetype Count() const { return m_kept->size(); }
    void Release()
    {
        for (const standin::Reply& r : *m_kept)
            m_server.Push(r);
        m_kept->clear();
    }
    // Sends the first answer kept (to the oldest request of one answer each); the others stay kept.
    void ReleaseFirst()
    {
        if (!m_kept->isEmpty())
            m_server.Push(m_kept->takeFirst());
    }

private:
    standin::StandIn& m_server;
    std::shared_ptr<QList<standin::Reply>> m_kept = std::make_shared<QList<standin::Reply>>();
};

}  // namespace testui
