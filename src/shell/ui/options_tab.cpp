/*
 * Binds each options control to one setting. bindField, bindCheck and bindLines store the control
 * in a hash keyed by setting or line file, and connect its edit signal to a commit step that
 * writes into Settings. Settings reports every change back through the subscription, which marks
 * the tab dirty and calls refill to copy the stored value into the control. The filling_ flag,
 * read through quiet(), makes the commit handlers ignore the signals this copying produces, and
 * they are also ignored while the session is loading. Hiding the tab drops empty cash-section
 * lines and writes the settings file when anything changed.
 */
#include "shell/ui/options_tab.h"

#include "ui_options_tab.h"

#include "core/interaction.h"
#include "core/log.h"
#include "core/program_folder.h"
#include "core/session.h"
#include "shell/cash_sections.h"
#include "shell/options_texts.h"
#include "shell/ui/program_style.h"

#include <QScopedValueRollback>
#include <QColorDialog>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontDatabase>
#include <QListWidget>
#include <QRegularExpressionValidator>
#include <QTextBlock>
#include <QTextDocument>
#include <QTimer>

namespace {

using K = SettingKey;

// The path is relative to the program folder. choosePictureFile writes this file and
// updateTagPreview reads it.
const QString kPictureFile = QStringLiteral("data/image1.bmp");

// Splitting an empty text would give one empty line, so an empty memo yields an empty list
// instead.
QStringList memoLines(const QString& text)
{
    // split() rather than SplitLines(): a line just begun (or the footer's empty lines)
    // must survive while the user types.
    return text.isEmpty() ? QStringList() : text.split(u'\n');
}

} // namespace

OptionsTab::OptionsTab(Settings& settings, Session& session, Interaction& ui, QWidget* parent)
    : QWidget(parent), ui_(std::make_unique<Ui::OptionsTab>()), settings_(settings), session_(session),
      interaction_(ui)
{
    ui_->setupUi(this);

    // These are default hooks. Other code may replace them after construction.
    applyStyle = [](const QString& style) { ApplyProgramStyle(style); };
    chooseColour = [this](const QColor& current) -> std::optional<QColor> {
        const QColor c = QColorDialog::getColor(current, this, OptionsText::ColourDialogTitle);
        // A cancelled dialog returns an invalid colour, which becomes nullopt.
        return c.isValid() ? std::optional<QColor>(c) : std::nullopt;
    };
    choosePicture = [this] {
        return QFileDialog::getOpenFileName(this, OptionsText::PictureDialogTitle, QString(), OptionsText::PictureFilter);
    };
    chooseFolder = [this](const QString& current) {
        return QFileDialog::getExistingDirectory(this, OptionsText::FolderDialogTitle, current);
    };

    // Page "Основные".
    bindField(K::HeaderColour, ui_->headerColour);
    bindField(K::TableColour, ui_->tableColour);
    bindField(K::ListColour, ui_->listColour);
    bindCheck(K::BrightListColours, ui_->brightListColours);
    bindField(K::VatRate, ui_->vatRate);
    bindField(K::RetailMarkup, ui_->retailMarkup);
    bindField(K::PersonalIncomeTax, ui_->personalIncomeTax);
    bindField(K::CompanyIncomeTax, ui_->companyIncomeTax);
    bindCheck(K::NoVat, ui_->noVat);
    bindField(K::PensionRate, ui_->pensionRate);
    bindField(K::FsznRate, ui_->fsznRate);
    bindField(K::PensionInsuranceRate, ui_->pensionInsuranceRate);
    bindField(K::SocialInsuranceRate, ui_->socialInsuranceRate);
    bindField(K::LowWageReasonCode, ui_->lowWageReasonCode);
    bindField(K::Unpf, ui_->unpf);
    bindField(K::PayDay, ui_->payDay);
    bindField(K::WeekdayHours, ui_->weekdayHours);
    bindField(K::SaturdayHours, ui_->saturdayHours);
    bindField(K::SundayHours, ui_->sundayHours);
    bindCheck(K::StartWithWarehouse, ui_->startWithWarehouse);
    bindCheck(K::AutoLogin, ui_->autoLogin);
    bindCheck(K::AutoUpdate, ui_->autoUpdate);
    bindCheck(K::ShowDismissedUsers, ui_->showDismissedUsers);
    bindCheck(K::NoGoodsIdInReports, ui_->noGoodsIdInReports);
    // bindLines gives the cash-section memo its own checking handler instead of the plain one.
    bindLines(LineFile::CashSections, ui_->cashSections);

    // Page "SQL".
    bindField(K::SqlServer, ui_->sqlServer);
    bindField(K::SqlDatabase, ui_->sqlDatabase);
    bindField(K::SqlUser, ui_->sqlUser);
    bindField(K::SqlPassword, ui_->sqlPassword);
    bindField(K::SqlRootPassword, ui_->sqlRootPassword);
    bindField(K::BackupPassword, ui_->archivePassword);
    bindCheck(K::DailyBackup, ui_->dailyBackup);

    // Page "Выписки".
    bindField(K::StatementsFolder, ui_->statementsFolder);
    bindField(K::StatementsRecheckDays, ui_->statementsRecheckDays);
    bindCheck(K::AutoLoadStatements, ui_->autoLoadStatements);
    bindLines(LineFile::CommissionWords, ui_->commissionWords);
    // The bank items are not kept in a hash. Their row number is the bank number used by
    // setClientBank and by refill's ClientBank cases.
    for (const QString& caption : OptionsText::ClientBankCaptions) {
        auto* item = new QListWidgetItem(caption, ui_->clientBanks);
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Unchecked);
    }

    // Page "Ценники".
    bindField(K::ShopName, ui_->shopName);
    bindCheck(K::ShopNameInQuotes, ui_->shopNameInQuotes);
    bindCheck(K::TagFirmText, ui_->tagFirmText);
    bindCheck(K::TagPicture, ui_->tagPicture);
    bindCheck(K::DoublePriceTags, ui_->doublePriceTags);
    bindCheck(K::PriceTimes10000, ui_->priceTimes10000);
    bindCheck(K::PriceRoubleSuffix, ui_->CheckBoxRub);
    bindCheck(K::DuplicatePriceTags, ui_->duplicatePriceTags);
    bindCheck(K::ImportCountryOnTags, ui_->importCountryOnTags);
    bindField(K::TagFontSizeTop, ui_->tagFontSizeTop);
    bindField(K::TagFontSizeMiddle, ui_->tagFontSizeMiddle);
    bindField(K::TagFontSizeBottom, ui_->tagFontSizeBottom);

    // Page "ЧекПринтер".
    ui_->receiptFont->addItems(QFontDatabase::families());
    // A typed font name is not added to the list. commitFont stores whatever text the box holds.
    ui_->receiptFont->setInsertPolicy(QComboBox::NoInsert);
    bindField(K::ReceiptFontSize, ui_->receiptFontSize);
    bindField(K::ReceiptSeparator, ui_->receiptSeparator);
    bindField(K::ReceiptPriceLabel, ui_->receiptPriceLabel);
    bindCheck(K::ReceiptAfterBasketSale, ui_->receiptAfterBasketSale);
    bindCheck(K::ReceiptDiscount, ui_->receiptDiscount);
    bindCheck(K::ReceiptGoodsId, ui_->receiptGoodsId);
    bindCheck(K::ReceiptRoubleSuffix, ui_->receiptRoubleSuffix);
    bindLines(LineFile::ReceiptHeader, ui_->receiptHeader);
    bindLines(LineFile::ReceiptFooter, ui_->receiptFooter);
    const QFont fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    ui_->receiptHeader->setFont(fixed);
    ui_->receiptFooter->setFont(fixed);

    // Numbers that are kept as text: only digits can be typed.
    const auto* digits = new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), this);
    for (QLineEdit* e : {ui_->tagFontSizeTop, ui_->tagFontSizeMiddle, ui_->tagFontSizeBottom, ui_->receiptFontSize,
                         ui_->payDay, ui_->statementsRecheckDays, ui_->lowWageReasonCode})
        e->setValidator(digits);
    // These run after bindField, so a length of three replaces any limit the setting table gave
    // these four fields.
    ui_->tagFontSizeTop->setMaxLength(3);
    ui_->tagFontSizeMiddle->setMaxLength(3);
    ui_->tagFontSizeBottom->setMaxLength(3);
    ui_->receiptFontSize->setMaxLength(3);

    connect(ui_->programStyle, &QComboBox::activated, this, &OptionsTab::styleChosen);
    connect(ui_->headerColourButton, &QPushButton::clicked, this, [this] { pickColour(K::HeaderColour); });
    connect(ui_->tableColourButton, &QPushButton::clicked, this, [this] { pickColour(K::TableColour); });
    connect(ui_->listColourButton, &QPushButton::clicked, this, [this] { pickColour(K::ListColour); });
    connect(ui_->reasonCodeHelp, &QPushButton::clicked, this,
            [this] { interaction_.information(OptionsText::ReasonCodeCaption, OptionsText::ReasonCodes); });
    connect(ui_->createDatabaseButton, &QPushButton::clicked, this, [this] {
        if (createDatabase)
            createDatabase();
    });
    connect(ui_->denominateButton, &QPushButton::clicked, this, [this] {
        if (denominate)
            denominate();
    });
    connect(ui_->dropDatabaseButton, &QPushButton::clicked, this, [this] {
        if (dropDatabase)
            dropDatabase();
    });
    connect(ui_->importStatementsButton, &QPushButton::clicked, this, [this] {
        if (importStatements)
            importStatements();
    });
    connect(ui_->statementsFolderButton, &QPushButton::clicked, this, &OptionsTab::chooseStatementsFolder);
    connect(ui_->pictureButton, &QPushButton::clicked, this, &OptionsTab::choosePictureFile);
    // Checks set by refill fire itemChanged as well, and quiet() keeps them from being written
    // back.
    connect(ui_->clientBanks, &QListWidget::itemChanged, this, [this](QListWidgetItem* item) {
        if (quiet())
            return;
        settings_.setClientBank(ui_->clientBanks->row(item), item->checkState() == Qt::Checked);
    });
    // Choosing from the list and finishing typing both store the box's current text.
    const auto commitFont = [this] {
        if (!quiet())
            settings_.setText(K::ReceiptFont, ui_->receiptFont->currentText());
    };
    connect(ui_->receiptFont, &QComboBox::activated, this, commitFont);
    connect(ui_->receiptFont->lineEdit(), &QLineEdit::editingFinished, this, commitFont);
    // The event filter watches this memo's focus loss to drop empty lines.
    ui_->cashSections->installEventFilter(this);

    // Changes this tab makes also arrive here. refill runs with filling_ set, so the control
    // update it makes cannot commit again.
    listener_ = settings_.subscribe([this](SettingKey key) {
        dirty_ = true;
        refill(key);
    });
    setAdminMode(session_.AdminMode);
    // Every control starts from the stored values, and the program style is applied.
    reload();
}

OptionsTab::~OptionsTab()
{
    // Unsubscribing keeps Settings from calling into a destroyed tab.
    settings_.unsubscribe(listener_);
}

QTabWidget* OptionsTab::pages() const
{
    return ui_->pages;
}

bool OptionsTab::quiet() const
{
    return filling_ || session_.LoadingFlag;
}

void OptionsTab::bindField(SettingKey key, QLineEdit* edit)
{
    fields_.insert(int(key), edit);
    // A limit of zero or less leaves the field's length unrestricted.
    if (const int limit = SettingInfo(key).limit; limit > 0)
        edit->setMaxLength(limit);
    // editingFinished fires on Enter and on each focus loss, so commitField skips text that equals
    // the stored value.
    connect(edit, &QLineEdit::editingFinished, this, [this, key, edit] { commitField(key, edit); });
}

void OptionsTab::bindCheck(SettingKey key, QCheckBox* box)
{
    checks_.insert(int(key), box);
    // clicked, not toggled: only the user's own clicks act, never the filling.
    connect(box, &QCheckBox::clicked, this, [this, key](bool checked) { commitCheck(key, checked); });
}

void OptionsTab::bindLines(LineFile file, QPlainTextEdit* memo)
{
    memos_.insert(int(file), memo);
    // Cash sections go through cashSectionsEdited, which checks and may rewrite each change.
    if (file == LineFile::CashSections) {
        connect(memo, &QPlainTextEdit::textChanged, this, &OptionsTab::cashSectionsEdited);
        return;
    }
    connect(memo, &QPlainTextEdit::textChanged, this, [this, file, memo] {
        if (quiet())
            return;
        // Every keystroke rewrites the stored lines.
        settings_.setLines(file, memoLines(memo->toPlainText()));
        dirty_ = true;
    });
}

void OptionsTab::reload()
{
    {
        // The rollback restores the previous value on scope exit. The nested guards in refill and
        // fillLines therefore put back true and do not end the fill early.
        QScopedValueRollback<bool> g(filling_, true);
        for (const SettingSpec& row : SettingTable())
            refill(row.key);
        for (LineFile f : AllLineFiles)
            fillLines(f);
        fillStyles();
        updateTagPreview();
    }
    // When the stored style is unknown, fillStyles shows the first one. That shown name is then
    // stored so the setting matches the combo box.
    const QString style = ui_->programStyle->currentText();
    if (!style.isEmpty() && settings_.text(K::ProgramStyle) != style)
        settings_.setText(K::ProgramStyle, style);
    if (applyStyle && !style.isEmpty())
        applyStyle(style);
}

void OptionsTab::fillStyles()
{
    QScopedValueRollback<bool> g(filling_, true);
    const QStringList names = ProgramStyleNames();
    ui_->programStyle->clear();
    ui_->programStyle->addItems(names);
    // A missing style gives -1 and selects index 0. A name listed twice selects its last entry.
    const int found = int(names.lastIndexOf(settings_.text(K::ProgramStyle)));
    ui_->programStyle->setCurrentIndex(found >= 0 ? found : 0);
}

void OptionsTab::fillLines(LineFile file)
{
    QPlainTextEdit* memo = memos_.value(int(file));
    if (!memo)
        return;
    QScopedValueRollback<bool> g(filling_, true);
    const QString text = settings_.lines(file).join(u'\n');
    // setPlainText moves the cursor to the start and clears undo, so it runs only when the text
    // really differs.
    if (memo->toPlainText() != text)
        memo->setPlainText(text);
    if (file == LineFile::CashSections)
        ui_->cashSectionCount->setText(QString::number(settings_.cashSectionCount()));
}

void OptionsTab::refill(SettingKey key)
{
    QScopedValueRollback<bool> g(filling_, true);
    if (QLineEdit* edit = fields_.value(int(key))) {
        const QString text = settings_.text(key);
        // Setting equal text again would move the cursor of a field being edited, so unchanged
        // text is skipped.
        if (edit->text() != text)
            edit->setText(text);
    }
    // setChecked does not emit clicked, so this never reaches commitCheck.
    if (QCheckBox* box = checks_.value(int(key)))
        box->setChecked(settings_.boolValue(key));
    switch (key) {
    case K::HeaderColour:
    case K::TableColour:
    case K::ListColour:
        updateSwatch(key);
        break;
    case K::ProgramStyle: {
        const int found = ui_->programStyle->findText(settings_.text(key));
        if (found >= 0)
            ui_->programStyle->setCurrentIndex(found);
        break;
    }
    case K::DoublePriceTags:
        // Multiplying prices by 10000 can be chosen only while double price tags are on.
        ui_->priceTimes10000->setEnabled(settings_.boolValue(key));
        break;
    case K::ShopName:
    case K::ShopNameInQuotes:
    case K::TagFirmText:
        updateTagPreview();
        break;
    case K::ReceiptFont:
        ui_->receiptFont->setCurrentText(settings_.text(key));
        break;
    case K::ClientBank0:
    case K::ClientBank1:
    case K::ClientBank2:
    case K::ClientBank3:
    case K::ClientBank4:
    case K::ClientBank5: {
        // The row is the key's distance from ClientBank0. A row without an item is skipped.
        const int row = int(key) - int(K::ClientBank0);
        if (QListWidgetItem* item = ui_->clientBanks->item(row))
            item->setCheckState(settings_.clientBank(row) ? Qt::Checked : Qt::Unchecked);
        break;
    }
    default:
        break;
    }
}

void OptionsTab::commitField(SettingKey key, QLineEdit* edit)
{
    if (quiet() || edit->text() == settings_.text(key))
        return;
    // An empty answer means the value was accepted. Any other text is the reason it was refused.
    const QString refusal = settings_.setFromText(key, edit->text());
    if (refusal.isEmpty())
        return;
    // Put the kept value back before the message: the box takes the focus, and the
    // field would otherwise report the same edit a second time.
    {
        QScopedValueRollback<bool> g(filling_, true);
        edit->setText(settings_.text(key));
    }
    interaction_.information(OptionsText::Caption, refusal);
}

void OptionsTab::commitCheck(SettingKey key, bool checked)
{
    if (quiet())
        return;
    // The value is stored first, so the hooks below already read the new setting.
    settings_.setBool(key, checked);
    switch (key) {
    case K::AutoUpdate:
        if (autoUpdateClicked)
            autoUpdateClicked();
        break;
    case K::AutoLogin:
        if (autoLoginChanged)
            autoLoginChanged(checked);
        break;
    case K::ShowDismissedUsers:
        if (showDismissedChanged)
            showDismissedChanged();
        break;
    case K::NoVat:
        if (noVatChanged)
            noVatChanged();
        break;
    case K::DailyBackup:
        // Only a tick can be undone. If the hook returns false for checked=true, the setting goes
        // back to false and the listener unticks the box. A cleared box stays cleared whatever the
        // hook answers.
        if (dailyBackupChanged && !dailyBackupChanged(checked) && checked)
            settings_.setBool(key, false);
        break;
    case K::ShopNameInQuotes:
        // Ticking quotes also ticks the firm text. Clearing quotes leaves the firm text as it is.
        if (checked)
            settings_.setBool(K::TagFirmText, true);
        break;
    default:
        break;
    }
}

void OptionsTab::styleChosen(int index)
{
    // An index of -1 (no item) is ignored.
    if (quiet() || index < 0)
        return;
    const QString style = ui_->programStyle->itemText(index);
    settings_.setText(K::ProgramStyle, style);
    // Choosing a style resets all three colours to its preset. Each setText reaches refill, which
    // repaints the matching swatch.
    const ColourSet preset = StylePresetColours(style);
    settings_.setText(K::HeaderColour, preset.header);
    settings_.setText(K::TableColour, preset.table);
    settings_.setText(K::ListColour, preset.list);
    if (applyStyle)
        applyStyle(style);
}

void OptionsTab::pickColour(SettingKey key)
{
    if (quiet() || !chooseColour)
        return;
    // Colours are stored as BGR hex text. A negative result means the text could not be read, and
    // the dialog then starts from white.
    const int current = BgrHexToRgb(settings_.text(key));
    const std::optional<QColor> chosen = chooseColour(current < 0 ? QColor(Qt::white) : QColor::fromRgb(QRgb(current)));
    if (chosen && chosen->isValid())
        settings_.setText(key, RgbToBgrHex(int(chosen->rgb() & 0xFFFFFF)));
}

void OptionsTab::updateSwatch(SettingKey key)
{
    // Any key other than the header and table colours falls to the list swatch. refill calls this
    // only for the three colour keys.
    QLabel* swatch = key == K::HeaderColour ? ui_->headerSwatch : key == K::TableColour ? ui_->tableSwatch : ui_->listSwatch;
    const int rgb = BgrHexToRgb(settings_.text(key));
    QPalette p = swatch->palette();
    // An unreadable colour shows as a transparent swatch.
    p.setColor(QPalette::Window, rgb < 0 ? QColor(Qt::transparent) : QColor::fromRgb(QRgb(rgb)));
    swatch->setPalette(p);
}

void OptionsTab::cashSectionsEdited()
{
    if (quiet())
        return;
    QPlainTextEdit* memo = ui_->cashSections;
    // The check returns the cleaned lines, whether they differ from the typed ones, and whether
    // input was refused.
    const CashSectionsCheck check = CheckCashSections(memoLines(memo->toPlainText()));
    if (check.changed) {
        QScopedValueRollback<bool> g(filling_, true);
        // The cursor is kept as a block and column and clamped after the rewrite. For example,
        // block 2 in a text cut to two blocks becomes block 1. Columns are capped at the block
        // length minus one, since the length counts the block separator.
        QTextCursor cursor = memo->textCursor();
        const int block = cursor.blockNumber();
        const int column = cursor.positionInBlock();
        memo->setPlainText(check.lines.join(u'\n'));
        const QTextBlock target = memo->document()->findBlockByNumber(std::min(block, memo->blockCount() - 1));
        cursor.setPosition(target.position() + std::min(column, target.length() - 1));
        memo->setTextCursor(cursor);
    }
    // The lines are stored even when the check changed nothing.
    settings_.setLines(LineFile::CashSections, check.lines);
    dirty_ = true;
    ui_->cashSectionCount->setText(QString::number(settings_.cashSectionCount()));
    if (check.refused)
        interaction_.notify(OptionsText::ErrorTitle, OptionsText::CashSectionDigitsOnly);
}

void OptionsTab::cashSectionsLeft()
{
    // Empty lines are allowed while typing and are dropped only on focus loss, on save, or when
    // the tab is hidden.
    const QStringList lines = WithoutEmptyLines(settings_.lines(LineFile::CashSections));
    if (lines == settings_.lines(LineFile::CashSections))
        return;
    settings_.setLines(LineFile::CashSections, lines);
    dirty_ = true;
    fillLines(LineFile::CashSections);
}

void OptionsTab::chooseStatementsFolder()
{
    if (quiet() || !chooseFolder)
        return;
    QString folder = chooseFolder(settings_.text(K::StatementsFolder));
    if (folder.isEmpty())
        return;
    // The import appends the file mask to the folder text directly.
    if (!folder.endsWith(u'/') && !folder.endsWith(u'\\'))
        folder += u'/';
    settings_.setText(K::StatementsFolder, folder);
}

void OptionsTab::choosePictureFile()
{
    if (quiet() || !choosePicture)
        return;
    const QString source = choosePicture();
    if (source.isEmpty())
        return;
    // mkpath creates the data folder when it does not yet exist.
    const QString target = ProgramFile(session_.ProgramFolder, kPictureFile);
    QDir().mkpath(QFileInfo(target).absolutePath());
    // Copied beside the old picture first, so a failed copy does not lose it.
    const QString fresh = target + QStringLiteral(".new");
    // A leftover ".new" file is removed first, since QFile::copy does not overwrite an existing
    // file.
    QFile::remove(fresh);
    QFile in(source);
    QString problem;
    // The steps run in order, and the first failure sets the problem and skips the rest.
    if (!in.copy(fresh))
        problem = in.errorString();
    else if (QFile::exists(target) && !QFile::remove(target))
        problem = OptionsText::OldPictureStays;
    else if (!QFile::rename(fresh, target))
        problem = OptionsText::PictureNotRenamed;
    // Any failure removes the ".new" file, writes the reason to the log and shows it.
    if (!problem.isEmpty()) {
        QFile::remove(fresh);
        const QString text = OptionsText::PictureNotCopied(problem);
        AppendLog(session_.ProgramFolder, session_.CurrentUserName, OptionsText::PictureDialogTitle, text);
        interaction_.error(OptionsText::Caption, text);
    }
    // The preview is refreshed after a failure as well.
    updateTagPreview();
}

void OptionsTab::updateTagPreview()
{
    // The picture is read from disk on every call, and a missing or unreadable file clears the
    // label.
    const QPixmap picture(ProgramFile(session_.ProgramFolder, kPictureFile));
    if (picture.isNull())
        ui_->tagPreviewPicture->clear();
    else
        ui_->tagPreviewPicture->setPixmap(picture.scaled(200, 70, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    const QString name = settings_.text(K::ShopName);
    ui_->tagPreviewText->setText(settings_.boolValue(K::ShopNameInQuotes) ? u'"' + name + u'"' : name);
    ui_->tagPreviewText->setVisible(settings_.boolValue(K::TagFirmText));
}

void OptionsTab::setAdminMode(bool admin)
{
    ui_->adminPanel->setEnabled(admin);
    // Only an administrator may change the database name.
    ui_->sqlDatabase->setEnabled(admin);
}

bool OptionsTab::saveSettings()
{
    // Empty cash-section lines are dropped before the file is written.
    cashSectionsLeft();
    QString error;
    // When the write fails, dirty_ stays true, so the next hide of the tab tries again.
    if (!settings_.save(session_.ProgramFolder, QDate::currentDate(), &error)) {
        AppendLog(session_.ProgramFolder, session_.CurrentUserName, OptionsText::Caption, error);
        interaction_.notify(OptionsText::ErrorTitle, error);
        return false;
    }
    dirty_ = false;
    return true;
}

void OptionsTab::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    // Hides the system causes, such as minimising the window, do not save.
    if (event->spontaneous())
        return;
    // After the focus has left the page: a field being edited reports its value first.
    QTimer::singleShot(0, this, [this] {
        // If the tab was shown again before the timer ran, nothing is done.
        if (isVisible())
            return;
        cashSectionsLeft();
        if (dirty_)
            saveSettings();
    });
}

bool OptionsTab::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == ui_->cashSections && event->type() == QEvent::FocusOut)
        cashSectionsLeft();
    // The base filter's result is returned, so the memo still receives its focus-out event.
    return QWidget::eventFilter(watched, event);
}
