#pragma once
// The channel-binding page "通道绑定" (page 36): for single numbers, which channel the platform
// uses per carrier, kept on the platform only. It asks for the channel lists (147), then the
// bindings (2015); adds, modifies, deletes (2016-2018), imports numbers through the import
// wizard, exports and finds.
#include "services/channels/ChannelBindings.h"
#include "shell/session/ui/Page.h"
#include "sms/boxes/ui/PageRequests.h"
#include "transfer/import/ImportRecords.h"

#include <QHash>

#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

class CAdoRecordSet;
class CReportCtrl;
class QMenu;

namespace dispatch {
struct Reply;
struct ReplyBlock;
}

class CFTDSet : public CPage, public IImportSink {
    Q_OBJECT
public:
    enum : int { IDD = 309, IDC_LIST = 1496 };
    enum : int {
        ID_ADD = 1304, ID_MODIFY = 1305, ID_DELETE = 1306, ID_IMPORT = 1307, ID_EXPORT = 1308, ID_REFRESH = 1309,
        ID_FIND = 1310
    };
    static inline const QString kColumns = QStringLiteral(
        "序号,50; 状态,60; 手机号码,100; 移动通道,100; 联通通道,100; 小灵通通道,100; 电信通道,100;通道标识,80;是否全网,80;说明,250;");

    static inline const QString kBindingGoneText =
        QStringLiteral("要修改的绑定已不在列表中（已被删除或列表已重新载入），修改未发送！");
    explicit CFTDSet(QWidget* parent = nullptr);
    ~CFTDSet() override;

    bool ShowPage(bool refresh) override;
    bool HidePage() override;
    void RequestChannelInfo();
    // Reply 147 (on this page): 1 when taken, 0 for other codes.
    int OnChannelReply(const dispatch::Reply& reply);
    // Replies 2015-2018: 1 when taken, 0 for other codes.
    int OnServerReply(const dispatch::ReplyBlock& block, QByteArrayView body);
    // The import sink of target 9: queues the number unless it is bound already (0) or longer
    // than an imported number holds (0).
    int ImportRecord(const _PAddress& contact, int reserved);
    void ImportAddress(const _PAddress& contact, int reserved) override { ImportRecord(contact, reserved); }
    bool IsNumberBound(const QString& number) const;
    QString GetChannelName(QChar tag, int carrier) const;

    void OnCommand(int id);
    void OnListKey(int key);
    QMenu* BuildContextMenu();

    CReportCtrl* List() const { return m_list; }
    bool IsChannelLoaded() const { return m_catalog.has_value(); }
    int QueuedNumbers() const { return int(m_queue.size()); }
    void SetRequestSender(sms::PageRequestSender sender) { m_send = std::move(sender); }

protected:
    void resizeEvent(QResizeEvent* e) override;

private:
    int32_t CorpId() const;
    void Send(uint32_t code, QByteArray body);
    const channels::_ANS_TDSet_Data* RecordAt(int row) const;
    void ClearRecords();
    // Keeps a copy of the record; returns its key (the row's item data).
    quintptr Keep(const channels::_ANS_TDSet_Data& record);
    void Forget(quintptr key);
    int AppendRow(const channels::_ANS_TDSet_Data& record);
    void FillRow(int row, const channels::_ANS_TDSet_Data& record);
    void OnListReply(QByteArrayView body);
    void OnAddReply(QByteArrayView body);
    void OnModifyReply(QByteArrayView body);
    void OnDeleteReply(QByteArrayView body);
    void OnAdd();
    void OnModify();
    void OnDelete();
    void OnImport();
    void OnExport();
    void OnFind();

    CReportCtrl* m_list = nullptr;
    std::unique_ptr<CAdoRecordSet> m_rs1;
    std::unique_ptr<CAdoRecordSet> m_rs2;   // handed to the export
    std::optional<channels::ChannelCatalog> m_catalog;
    std::unordered_map<quintptr, channels::_ANS_TDSet_Data> m_records;
    quintptr m_nextKey = 1;
    QHash<QString, int> m_bound;   // number → bindings holding it
    std::vector<channels::_ANS_TDSet_InsData> m_queue;
    sms::PageRequestSender m_send;
};

namespace channels {
// Puts the page in the page host's place for page 36 and its reply slots on the frame.
void RegisterChannelBindingPage();
}  // namespace channels
