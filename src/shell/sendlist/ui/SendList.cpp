/*
 * Keeps one factory for each kind of send list and builds a list's window from it, with a
 * placeholder where no window results.
 */
#include "shell/sendlist/ui/SendList.h"

#include "shell/sendlist/ui/SendListPlaceholder.h"

#include <array>

namespace sendlist {
namespace {

std::array<SendListFactory, ISendList::KIND_COUNT>& Factories()
{
    // Built on first use, so a registration made while another file's statics are being
    // initialised finds the array ready.
    static std::array<SendListFactory, ISendList::KIND_COUNT> factories;
    return factories;
}

}  // namespace

void RegisterSendList(int kind, SendListFactory factory)
{
    if (kind >= 0 && kind < ISendList::KIND_COUNT)
        Factories()[static_cast<size_t>(kind)] = std::move(factory);
}

void ClearSendListRegistrations()
{
    Factories().fill(nullptr);
}

ISendList* CreateSendList(int kind, QWidget* owner)
{
    if (kind < 0 || kind >= ISendList::KIND_COUNT)
        return nullptr;
    const SendListFactory& factory = Factories()[static_cast<size_t>(kind)];
    if (factory) {
        // A factory that returns null falls through to the placeholder too, so null comes back
        // only for a kind out of range.
        if (ISendList* list = factory(owner))
            return list;
    }
    return new CSendListPlaceholder(kind, owner);
}

QString SendListCaption(int kind)
{
    switch (kind) {
    case ISendList::SMS:
        return QStringLiteral("短信发送列表(可直接从地址本拖入要发送的组或号码)");
    case ISendList::FAX:
        return QStringLiteral("传真发送列表");
    case ISendList::MMS:
        return QStringLiteral("彩信发送列表");
    default:
        return {};
    }
}

}  // namespace sendlist
