// Message boxes centred on the screen, captioned with the application's title.
#include "MessageBoxes.h"

#include "AppTitle.h"

#include <QMessageBox>
#include <QScreen>

namespace novenar::ui {

namespace {

// Centres itself on the screen once its size is known, rather than over its parent.
class TCentredMessageBox final : public QMessageBox {
public:
    using QMessageBox::QMessageBox;

protected:
    void showEvent(QShowEvent* event) override
    {
        QMessageBox::showEvent(event);
        if (const QScreen* screen = this->screen())
            move(screen->availableGeometry().center() - rect().center());
    }
};

void Show(QWidget* parent, QMessageBox::Icon icon, const QString& text)
{
    TCentredMessageBox box(icon, ApplicationTitle(), text, QMessageBox::Ok, parent);
    box.setTextFormat(Qt::PlainText);
    box.setEscapeButton(QMessageBox::Ok);
    box.setDefaultButton(QMessageBox::Ok);
    box.exec();
}

}  // namespace

void ShowMessage(QWidget* parent, const QString& text)
{
    Show(parent, QMessageBox::NoIcon, text);
}

void ShowError(QWidget* parent, const QString& text)
{
    Show(parent, QMessageBox::Critical, text.endsWith(u'.') ? text : text + u'.');
}

void TMessages::ShowMessage(const std::string& text)
{
    ui::ShowMessage(Parent, QString::fromStdString(text));
}

}  // namespace novenar::ui
