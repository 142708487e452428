#include "documents/ui/period_window.h"

#include <QApplication>
#include <QDir>
#include <QPixmap>
#include <QSpinBox>
#include <gtest/gtest.h>

namespace {

// The period picker as the "ПУ-3" button opens it: the payroll year fixed. The picture is
// saved only when TORV_SCREENSHOT_DIR names a folder (under a real display server).
TEST(PeriodPickerForPu3, YearIsLockedAndUnlockedAgainWhenHidden)
{
    TFormPeriod picker;
    picker.prepare(2024, 1, false, true);
    QSpinBox* year = picker.findChild<QSpinBox*>(QStringLiteral("year"));
    ASSERT_NE(year, nullptr);
    EXPECT_FALSE(year->isEnabled());
    EXPECT_EQ(year->value(), 2024);
    const TFormPeriod::Choice c = picker.choice();
    EXPECT_EQ(c.quarter, 1);
    EXPECT_EQ(c.first, QDate(2024, 4, 1));
    EXPECT_EQ(c.last, QDate(2024, 6, 30));

    picker.show();
    for (int i = 0; i < 5; ++i)
        QApplication::processEvents();
    const QString folder = qEnvironmentVariable("TORV_SCREENSHOT_DIR");
    if (!folder.isEmpty()) {
        QDir().mkpath(folder);
        EXPECT_TRUE(picker.grab().save(QDir(folder).filePath(QStringLiteral("period_pu3.png"))));
    }
    picker.hide();
    EXPECT_TRUE(year->isEnabled()); // the next caller gets the year free
}

} // namespace
