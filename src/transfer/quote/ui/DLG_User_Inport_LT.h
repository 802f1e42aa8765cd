#pragma once
// The quote import (dialog 299 "导入报价用户"): a price workbook, a position file and a user
// file go in; every customer of the user file becomes a row of the SMS send list whose memo
// holds the customer's quotes. The send list opens it and receives the rows through the sink.
#include "shell/sendlist/RecipientRecord.h"

#include <QDialog>

#include <functional>

class QCheckBox;
class QLineEdit;

class DLG_User_Inport_LT : public QDialog {
    Q_OBJECT
public:
    enum : int {
        IDD = 299,
        IDC_PRICE_FILE = 1582,
        IDC_PRICE_BROWSE = 1583,
        IDC_PRICE_GROUP = 1584,
        IDC_POSITION_FILE = 1585,
        IDC_POSITION_BROWSE = 1586,
        IDC_POSITION_GROUP = 1587,
        IDC_USER_FILE = 1588,
        IDC_USER_BROWSE = 1589,
        IDC_USER_GROUP = 1590,
        IDC_WITH_CHANGE = 1591,
    };

    explicit DLG_User_Inport_LT(QWidget* owner = nullptr);
    // Where the rows go (the send list's AddRecipient with row -1).
    void SetRecipientSink(std::function<void(const RecipientRecord&, int)> sink) { m_sink = std::move(sink); }
    // IDOK after an import run, IDCANCEL when the user cancels.
    int DoModal();

    void OnBrowsePrice();
    void OnBrowsePosition();
    void OnBrowseUser();
    void accept() override;   // "导 入"

private:
    std::function<void(const RecipientRecord&, int)> m_sink;
    QLineEdit* m_price = nullptr;
    QLineEdit* m_position = nullptr;
    QLineEdit* m_user = nullptr;
    QCheckBox* m_withChange = nullptr;
};
