#include "shell/ui/qt_interaction.h"
#include "shell/ui/question_dialog.h"
#include "shell/ui/wait_window.h"

#include <QApplication>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace {

// What the person types right after the question opens goes wherever the keyboard is:
// it must be the dialog's input line, also when another window had it a moment before.
TEST(QuestionDialog, TypingAtOnceLandsInTheInputLine)
{
    QWidget main;
    auto* layout = new QVBoxLayout(&main);
    auto* other = new QLineEdit(&main);
    layout->addWidget(other);
    main.show();
    main.activateWindow();
    other->setFocus();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&main));
    TMDialog dialog(&main);
    TForm4 wait(&main);
    QtInteraction ui(&main, &dialog, &wait);

    for (bool secret : {true, false}) {
        QString typedInto;
        QTimer::singleShot(0, [&] {
            // Typed as soon as the dialog runs, before anything else happens.
            QTimer::singleShot(0, [&] {
                QWidget* target = QApplication::focusWidget();
                typedInto = target ? target->objectName() : QStringLiteral("-");
                if (target)
                    QTest::keyClicks(target, QStringLiteral("Novyi1"));
                QTest::keyClick(QApplication::activeModalWidget() ? QApplication::activeModalWidget() : &dialog,
                                Qt::Key_Return);
            });
        });
        const Interaction::Answer a = secret ? ui.secretQuestion(QStringLiteral("Введите новый пароль"))
                                             : ui.question(QStringLiteral("Имя?"), QString(), false);
        EXPECT_EQ(typedInto, QStringLiteral("input")) << secret;
        EXPECT_TRUE(a.accepted) << secret;
        EXPECT_EQ(a.input, QStringLiteral("Novyi1")) << secret;
        EXPECT_TRUE(other->text().isEmpty());
    }
}

// The Yes/No box speaks Russian and answers "No" to Return, whatever Qt translations exist.
TEST(QuestionDialog, YesNoBoxHasRussianButtonsAndDefaultsToNo)
{
    QWidget main;
    TMDialog dialog(&main);
    TForm4 wait(&main);
    QtInteraction ui(&main, &dialog, &wait);
    for (bool pressYes : {false, true}) {
        QStringList captions;
        QTimer::singleShot(0, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            ASSERT_NE(box, nullptr);
            for (QAbstractButton* b : box->buttons())
                captions << b->text();
            if (pressYes)
                box->button(QMessageBox::Yes)->click();
            else
                QTest::keyClick(box, Qt::Key_Return);
        });
        EXPECT_EQ(ui.yesNo(QStringLiteral("Вопрос"), QStringLiteral("Удалить?")), pressYes);
        captions.sort();
        EXPECT_EQ(captions, (QStringList{QStringLiteral("Да"), QStringLiteral("Нет")}));
    }
}

} // namespace
