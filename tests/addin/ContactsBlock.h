#pragma once
// A contacts block as the add-in hands it over: the 652-byte head (count, target group, skip
// existing) and the contacts.
#include "books/PAddress.h"
#include "shell/WideField.h"
#include "addin/AddinContacts.h"

#include <QByteArray>
#include <QtEndian>

#include <vector>

namespace addintest {

struct Person {
    const char16_t* name;
    const char16_t* mobile;
};

inline QByteArray ContactsBlock(int32_t count, int32_t target, bool skip, const std::vector<Person>& people)
{
    QByteArray block(addin::kContactsHeadBytes, '\0');
    qToLittleEndian<int32_t>(count, block.data());
    qToLittleEndian<int32_t>(target, block.data() + 4);
    qToLittleEndian<int32_t>(skip ? 1 : 0, block.data() + 136);
    for (const Person& p : people) {
        _PAddress c = books::EmptyPAddress();
        c.UserID = 999;   // the add-in's value is not a key of ours
        shell::SetWide(c.UserType, u"0");
        shell::SetWide(c.GroupID, u"junk");
        shell::SetWide(c.Name, p.name);
        shell::SetWide(c.Mobile, p.mobile);
        shell::SetWide(c.Job, u"经理");
        c.Birthday = SYSTEMTIME{1990, 5, 0, 6, 0, 0, 0, 0};
        block.append(reinterpret_cast<const char*>(&c), sizeof c);
    }
    return block;
}

}  // namespace addintest
