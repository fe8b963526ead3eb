// Qt's own Russian translation, so that its dialogs speak the language of the menus.
#include "ui/text/Language.h"

#include <QCoreApplication>
#include <QLocale>
#include <QTranslator>

// Resources of a static library must be registered by hand, and only outside a namespace.
static void InitTranslations()
{
    Q_INIT_RESOURCE(translations);
}

namespace novenar::ui {

namespace {

// Qt's translation, with the file list's types found where the translation keeps them.
class TQtTranslator final : public QTranslator {
public:
    using QTranslator::QTranslator;

    QString translate(const char* context, const char* sourceText, const char* disambiguation, int n) const override
    {
        // Qt 6 asks for the file list's types ("Folder", "Drive") under a context of its own;
        // the translation still files them under the file dialog's.
        if (qstrcmp(context, "QAbstractFileIconProvider") == 0)
            return QTranslator::translate("QFileDialog", sourceText, nullptr, n);
        return QTranslator::translate(context, sourceText, disambiguation, n);
    }
};

}  // namespace

void SpeakRussian(QCoreApplication& application)
{
    InitTranslations();
    // Sizes and dates in the file dialogs follow the same language as their words.
    QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
    auto* translator = new TQtTranslator(&application);
    // Built in and checked at build time, so it cannot be missing here.
    if (translator->load(QStringLiteral(":/translations/qtbase_ru.qm")))
        QCoreApplication::installTranslator(translator);
}

QString DataSize(std::int64_t bytes)
{
    if (bytes < 1024)
        return QStringLiteral("%1 Б").arg(bytes);
    static const QString Units[] = {QStringLiteral("КБ"), QStringLiteral("МБ"), QStringLiteral("ГБ"),
                                    QStringLiteral("ТБ"), QStringLiteral("ПБ"), QStringLiteral("ЭБ")};
    double value = static_cast<double>(bytes) / 1024;
    int unit = 0;
    // 1023.996 KiB would show as "1024,00 КБ": it is 1,00 МБ.
    for (; value >= 1023.995 && unit < 5; ++unit)
        value /= 1024;
    return QLocale().toString(value, 'f', 2) + u' ' + Units[unit];
}

}  // namespace novenar::ui
