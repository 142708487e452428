/*
 * Checks that the period window turns a year and quarter into first and last dates and that the
 * options one prepare call sets last only until the window is shown again. When
 * TORV_SCREENSHOT_DIR is set, it also saves pictures of the period, templates and template tags
 * windows.
 */
#include "documents/template_contracts.h"
#include "documents/ui/period_window.h"
#include "documents/ui/templates_window.h"

#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTextBrowser>
#include <gtest/gtest.h>

namespace {

TEST(PeriodWindow, YearAndQuarterSetTheDatesAndChoicesBelongToOneCaller)
{
    TFormPeriod w;
    auto* year = w.findChild<QSpinBox*>(QStringLiteral("year"));
    auto* quarter = w.findChild<QComboBox*>(QStringLiteral("quarter"));
    auto* first = w.findChild<QDateEdit*>(QStringLiteral("first"));
    auto* last = w.findChild<QDateEdit*>(QStringLiteral("last"));
    auto* detailed = w.findChild<QRadioButton*>(QStringLiteral("detailed"));
    ASSERT_TRUE(year && quarter && first && last && detailed);

    // Quarter index 0 of 2024 gives January 1 to March 31. This call shows the detailed option and
    // locks the year, and the next showing without prepare must undo both.
    w.prepare(2024, 0, true, true);
    w.show();
    EXPECT_EQ(first->date(), QDate(2024, 1, 1));
    EXPECT_EQ(last->date(), QDate(2024, 3, 31));
    EXPECT_TRUE(detailed->isVisible());
    EXPECT_FALSE(year->isEnabled());
    // Index 1 moves the end to June 30. The button then pulls the start back to January 1 and
    // keeps that end, so the choice spans half a year.
    quarter->setCurrentIndex(1);
    EXPECT_EQ(last->date(), QDate(2024, 6, 30));
    w.findChild<QPushButton*>(QStringLiteral("yearStart"))->click();
    EXPECT_EQ(w.choice().first, QDate(2024, 1, 1));
    EXPECT_EQ(w.choice().last, QDate(2024, 6, 30));
    EXPECT_TRUE(w.choice().detailed);

    // Showing again without prepare resets the options to the defaults of a plain caller.
    w.hide();
    w.show();
    EXPECT_FALSE(detailed->isVisible());
    EXPECT_TRUE(year->isEnabled());
    year->setValue(2023);
    // The quarter is still index 1, so changing the year to 2023 gives a start of April 1, 2023.
    EXPECT_EQ(first->date(), QDate(2023, 4, 1));
}

// Pictures for a person to look at, when TORV_SCREENSHOT_DIR is set (under Xvfb).
TEST(DocumentWindows, Screenshots)
{
    const QString folder = qEnvironmentVariable("TORV_SCREENSHOT_DIR");
    if (folder.isEmpty())
        GTEST_SKIP() << "TORV_SCREENSHOT_DIR is not set";
    QDir().mkpath(folder);
    auto save = [&](QWidget& w, const char* name) {
        w.show();
        // Several passes of the event loop let layout and painting finish before grab, or the
        // picture may come out blank or half laid out.
        for (int i = 0; i < 5; ++i)
            QApplication::processEvents();
        EXPECT_TRUE(w.grab().save(QDir(folder).filePath(QString::fromLatin1(name))));
    };
    TFormPeriod period;
    period.prepare(2024, 1, true);
    save(period, "period.png");
    TTemplatesForm templates;
    // Row 0 is selected so the picture shows a chosen template rather than an empty preview.
    templates.findChild<QListWidget*>(QStringLiteral("list"))->setCurrentRow(0);
    save(templates, "templates.png");
    QTextBrowser tags;
    tags.resize(700, 600);
    tags.setHtml(TemplateTagsHtml());
    save(tags, "template_tags.png");
}

} // namespace
