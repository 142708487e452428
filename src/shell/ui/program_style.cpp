/*
 * Builds the list of offered visual styles and applies one of them to the whole application. The
 * offered names are the installed toolkit styles "Windows" and "Fusion", plus the named schemes
 * whenever Fusion is installed. A scheme is Fusion with a palette tinted from the preset header
 * and table colours, which are stored as BGR hex. ApplyProgramStyle falls back to the first
 * offered name, creates the style through the factory, sets it, and then sets either its standard
 * palette or the scheme palette. Factory keys are always matched without regard to case.
 */
#include "shell/ui/program_style.h"

#include "shell/settings.h"

#include <QApplication>
#include <QPalette>
#include <QStyle>
#include <QStyleFactory>

namespace {

// Colour schemes drawn with Fusion; their header and table colours are the presets
// the options page puts into the colour fields.
const char* const kSchemes[] = {
    "Luna", "Iceberg Classico", "Lavender Classico", "Silver", "Slate Classico", "Amethyst Kamri", "Sapphire Kamri",
};

// Returns the factory's own spelling of the key, so "fusion" finds "Fusion", or an empty string
// when no such style is installed.
QString factoryKey(const QString& wanted)
{
    for (const QString& key : QStyleFactory::keys())
        if (key.compare(wanted, Qt::CaseInsensitive) == 0)
            return key;
    return {};
}

bool isScheme(const QString& name)
{
    for (const char* s : kSchemes)
        if (name == QLatin1String(s))
            return true;
    return false;
}

// A negative result from BgrHexToRgb marks an unusable setting, and such a colour falls back to
// white.
QColor fromSetting(const QString& bgrHex)
{
    const int rgb = BgrHexToRgb(bgrHex);
    return rgb < 0 ? QColor(Qt::white) : QColor::fromRgb(QRgb(rgb));
}

// Starts from the given palette, so every role not set here keeps Fusion's value. Window,
// alternate rows and tooltips take the table colour. Buttons take the header colour 4% lighter.
// The highlight takes the header colour with its brightness divided by 1.6. Input fields stay
// white and text stays near-black whatever the scheme.
QPalette schemePalette(const QString& name, const QPalette& base)
{
    const ColourSet colours = StylePresetColours(name);
    const QColor header = fromSetting(colours.header);
    const QColor table = fromSetting(colours.table);
    QPalette p = base;
    p.setColor(QPalette::Window, table);
    p.setColor(QPalette::Button, header.lighter(104));
    p.setColor(QPalette::AlternateBase, table);
    p.setColor(QPalette::Base, Qt::white);
    p.setColor(QPalette::ToolTipBase, table);
    p.setColor(QPalette::Highlight, header.darker(160));
    p.setColor(QPalette::HighlightedText, Qt::white);
    for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::ButtonText, QPalette::Text, QPalette::ToolTipText})
        p.setColor(role, QColor(0x20, 0x20, 0x20));
    return p;
}

} // namespace

QStringList ProgramStyleNames()
{
    QStringList names;
    // Each name is added in its own spelling rather than the factory key's, so the list reads the
    // same whatever casing the factory reports.
    for (const char* own : {"Windows", "Fusion"}) {
        const QString key = factoryKey(QLatin1String(own));
        if (!key.isEmpty())
            names << QLatin1String(own);
    }
    // Schemes are offered only when Fusion is installed, because they are drawn with it.
    if (!factoryKey(QStringLiteral("Fusion")).isEmpty())
        for (const char* s : kSchemes)
            names << QLatin1String(s);
    // As a last resort the current style's name is offered, so the list is never empty while the
    // application has a style.
    if (names.isEmpty() && QApplication::style())
        names << QApplication::style()->name();
    return names;
}

bool IsProgramStyle(const QString& name)
{
    // Rebuilds the whole list on every call.
    return ProgramStyleNames().contains(name);
}

QString ApplyProgramStyle(const QString& name)
{
    const QStringList names = ProgramStyleNames();
    if (names.isEmpty())
        return {};
    // An unknown name gets the first offered style, for example "Windows" when it is installed.
    const QString chosen = names.contains(name) ? name : names.first();
    const bool scheme = isScheme(chosen);
    const QString key = factoryKey(scheme ? QStringLiteral("Fusion") : chosen);
    QStyle* style = key.isEmpty() ? nullptr : QStyleFactory::create(key);
    // If the style cannot be created, neither the style nor the palette changes, but the chosen
    // name is still returned.
    if (!style)
        return chosen;
    QApplication::setStyle(style);
    // The palette is built from the new style's standard palette, so a scheme tints Fusion's
    // colours rather than those of the previous style.
    const QPalette standard = style->standardPalette();
    QApplication::setPalette(scheme ? schemePalette(chosen, standard) : standard);
    return chosen;
}
