// The program's two kinds of message box: plain messages and error reports.
#pragma once

#include "board/Views.h"

#include <QString>

class QWidget;

namespace novenar::ui {

// Modal, no icon, centred on the screen, one OK button that Enter and Escape both press.
void ShowMessage(QWidget* parent, const QString& text);

// Like ShowMessage, with a stop icon; a full stop is added when the text has none.
void ShowError(QWidget* parent, const QString& text);

// The board's message facility on top of ShowMessage.
class TMessages final : public board::MessageView {
public:
    explicit TMessages(QWidget* parent) : Parent(parent) {}
    void ShowMessage(const std::string& text) override;

private:
    QWidget* Parent;
};

}  // namespace novenar::ui
