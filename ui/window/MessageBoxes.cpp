// Message boxes centred on the screen, captioned with the application's title.
#include "ui/window/MessageBoxes.h"

#include "ui/text/AppTitle.h"

#include <QGridLayout>
#include <QMessageBox>
#include <QScreen>
#include <QStyle>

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

// Makes the box wide enough for its caption, set bold as most title bars set it, beside a window
// manager's icon and three buttons, each about as wide as a title bar is high: Qt leaves room
// for one button only, and a short message's caption was cut to nothing.
void MakeRoomForTheCaption(QMessageBox& box)
{
    auto* grid = qobject_cast<QGridLayout*>(box.layout());
    if (!grid)
        return;
    QFont bold = box.font();
    bold.setBold(true);
    const int button = box.style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, &box);
    const int width = QFontMetrics(bold).horizontalAdvance(box.windowTitle()) + 4 * button;
    // No height, in the first row, so that only a narrow box changes, and only in width.
    grid->addItem(new QSpacerItem(width, 0, QSizePolicy::Minimum, QSizePolicy::Ignored), 0, 0, 1, grid->columnCount());
}

void Show(QWidget* parent, QMessageBox::Icon icon, const QString& text)
{
    TCentredMessageBox box(icon, ApplicationTitle(), text, QMessageBox::Ok, parent);
    MakeRoomForTheCaption(box);
    box.setTextFormat(Qt::PlainText);
    box.setEscapeButton(QMessageBox::Ok);
    box.setDefaultButton(QMessageBox::Ok);
    // Orca 48 reads a box's text only when it has three words or more ("Головоломка разгадана"
    // went unsaid), but always its description; Orca 43 reads both, so a longer text is left
    // to the label alone.
    if (text.split(u' ', Qt::SkipEmptyParts).size() < 3)
        box.setAccessibleDescription(text);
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
