/*
 * Dialog doubles that the groups page creates for itself once InstallFakeDialogs has registered
 * the makers. A test never builds one: it presets the send dialog through NextSend(), and reaches
 * the settings dialog through Settings() and open chat windows through Chats(). These three are
 * function-local statics, so their state outlives a test. Settings are wiped when a page asks for
 * its dialog, chat windows leave the list as they are destroyed, but NextSend() keeps its last
 * value until a test assigns a new one.
 */
#pragma once
// Stand-ins for the three group dialogs, behind the interfaces the groups page drives: they
// record what the page handed them and answer what the test set.
#include "platform/Prompt.h"
#include "platform/RecordBytes.h"
#include "services/groupmsg/ui/CFWLBox_Group.h"
#include "services/groupmsg/ui/GroupDialogs.h"
#include "shell/WideField.h"

#include <QList>
#include <QPair>

namespace grouptest {

struct FakeSettings : groupmsg::IGroupSettingsDialog {
    int SetGroup(CFWLBox_Group*, const _ANS_WLBox_Group_SeeData& r, int m, const WLMemberEntry* entries, int count,
                 const QString& sig) override
    {
        // Everything is copied, so the test may look at it after the page's own record and entry
        // array are gone. Clearing first means `given` holds the entries of the latest call; a
        // count of 0 leaves it empty without reading the pointer.
        record = r;
        mode = m;
        given.clear();
        for (int i = 0; i < count; ++i)
            given.push_back(entries[i]);
        signature = sig;
        return 0;
    }
    int OpenGroup() override { return ++opened, 0; }
    int OnMemberReply(uint32_t, QByteArrayView) override { return ++memberReplies, 1; }
    QString PictureText() const override { return picture; }
    int MemberCount() const override { return int(members.size()); }
    // The row is not checked against the list: callers must stay below MemberCount().
    QString MemberName(int row) const override { return members[row].first; }
    QString MemberNumber(int row) const override { return members[row].second; }
    bool MemberListChanged() const override { return changed; }

    _ANS_WLBox_Group_SeeData record{};
    int mode = -1;
    std::vector<WLMemberEntry> given;
    QString signature;
    int opened = 0;
    int memberReplies = 0;
    QString picture;
    QList<QPair<QString, QString>> members;
    bool changed = false;
};

// Declared ahead because Chats() names the type, while the constructor of FakeChat in turn needs
// Chats().
struct FakeChat;
// The chat windows alive now.
inline QList<FakeChat*>& Chats()
{
    static QList<FakeChat*> chats;
    return chats;
}

struct FakeChat : groupmsg::IGroupChatWindow {
    explicit FakeChat(CFWLBox_Group* p) : page(p) { Chats().push_back(this); }
    // Leaving the list here covers both ways out, Destroy() and Close(), so Chats() holds no
    // dangling pointer.
    ~FakeChat() override { Chats().removeAll(this); }
    void SetChat(const WLMessageRecord& r, std::vector<WLMessageRecord> h, QStringList t) override
    {
        record = r;
        history = std::move(h);
        texts = std::move(t);
    }
    void AppendMessage(const WLMessageRecord& r, const QString& text, int) override { appended.push_back({r, text}); }
    WLMessageRecord ChatRecord() const override { return record; }
    void BringForward() override { ++forwarded; }
    void Destroy() override { delete this; }
    // The user closes the window.
    void Close()
    {
        // The page is told while the window still exists, since it receives the pointer. After
        // Close() returns, the caller's own pointer is dead.
        page->OnChatWindowClosed(this);
        delete this;
    }
    QString Title() const
    {
        // An empty Mobile means a group conversation, titled with the group's name; otherwise the
        // title has the form Sender(Mobile).
        const QString mobile = PRAVLEN_WIDE(record, WLMessageRecord, Mobile);
        return mobile.isEmpty() ? PRAVLEN_WIDE(record, WLMessageRecord, GroupName)
                                : PRAVLEN_WIDE(record, WLMessageRecord, Sender) + QLatin1Char('(') + mobile + QLatin1Char(')');
    }

    CFWLBox_Group* page;
    WLMessageRecord record{};
    std::vector<WLMessageRecord> history;
    QStringList texts;
    QList<QPair<WLMessageRecord, QString>> appended;
    int forwarded = 0;
};

// What the next send dialog answers.
struct SendAnswer {
    int kind = 0;   // 0 text, 1 picture
    QString text;
    QString picture;
};
inline SendAnswer& NextSend()
{
    static SendAnswer answer;
    return answer;
}

struct FakeSend : groupmsg::IGroupSendDialog {
    void SetMessage(const WLMessageRecord& r, const QString&, int) override { record = r; }
    int DoModal() override
    {
        // The answer is written over the record that SetMessage stored, so the other fields come
        // back as the page gave them. The result is IDOK in all cases: cancelling cannot be played
        // with this class.
        record.MsgDataType = NextSend().kind;
        PRAVLEN_SET_WIDE(record, WLMessageRecord, MsgImageName, NextSend().picture);
        return platform::IDOK;
    }
    WLMessageRecord GetMessage() const override { return record; }
    QString MessageText() const override { return NextSend().text; }
    // The whole path, as the real dialog keeps it: the record's field holds 64 characters.
    QString PicturePath() const override { return NextSend().picture; }
    WLMessageRecord record{};
};

// Returns the pointer by reference so that the maker below can set it; it is null until a page has
// asked for its dialog.
inline FakeSettings*& Settings()
{
    static FakeSettings* settings = nullptr;
    return settings;
}

inline void InstallFakeDialogs()
{
    groupmsg::SetGroupDialogMakers(
        {[](CFWLBox_Group*) -> groupmsg::IGroupSettingsDialog* {
             // One per page; the page never deletes it (a real dialog is a child widget).
             static FakeSettings settings;
             // The object is static, so its address stays the same; assigning a fresh value drops
             // the picture, members and counters an earlier test left in it.
             settings = FakeSettings();
             Settings() = &settings;
             return &settings;
         },
         [](CFWLBox_Group* page) -> groupmsg::IGroupChatWindow* { return new FakeChat(page); },
         [](QWidget*) -> std::unique_ptr<groupmsg::IGroupSendDialog> { return std::make_unique<FakeSend>(); }});
}

}  // namespace grouptest
