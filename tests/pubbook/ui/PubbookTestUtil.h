#pragma once
// What the public book's tests share: the ints of request and reply bodies, and a page on a
// book of two groups whose requests are recorded.
#include "books/ui/BookTestUtil.h"
#include "books/ui/CFGAddress2.h"
#include "platform/Prompt.h"

#include <QByteArray>

#include <memory>
#include <vector>

#include <cstdint>
#include <cstring>

namespace pubbooktest {

inline int32_t IntAt(const QByteArray& body, qsizetype at)
{
    int32_t v = 0;
    std::memcpy(&v, body.constData() + at, 4);
    return v;
}

inline void PutInt(QByteArray& body, qsizetype at, int32_t v)
{
    std::memcpy(body.data() + at, &v, 4);
}

struct Sent {
    uint32_t code;
    QByteArray body;
    int pendingBefore = 0;   // replies still owed when this request left (where counted)
};

// Groups '(' 销售部 (11) and ')' 市场部 (12); prompts scripted; requests recorded in `sent`.
class PageTest : public testing::Test {
protected:
    void SetUp() override
    {
        books.Group("gaddress", QStringLiteral("("), QStringLiteral("销售部"), 11);
        books.Group("gaddress", QStringLiteral(")"), QStringLiteral("市场部"), 12);
        page = std::make_unique<CFGAddress2>();
        page->SetDatabase(&books.db);
        CFGAddress2::SetRequestSender([this](uint32_t code, QByteArray body) {
            sent.push_back({code, std::move(body)});
            return true;
        });
        platform::Prompts::SetScripted(true);
        platform::Prompts::ResetScript();
    }
    void TearDown() override
    {
        CFGAddress2::SetRequestSender({});
        platform::Prompts::ResetScript();
    }

    grouptest::Books books;
    std::unique_ptr<CFGAddress2> page;
    std::vector<Sent> sent;
};

}  // namespace pubbooktest
