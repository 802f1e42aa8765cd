#pragma once
// The page host, the right pane of the main window: it owns every page of the client and
// shows one at a time; with no page chosen it shows its bare background.
#include <QWidget>

class CBaseView : public QWidget {
    Q_OBJECT
public:
    explicit CBaseView(QWidget* parent = nullptr);
    ~CBaseView() override;
};
