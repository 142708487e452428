/*
 * Builds the basket windows of a session and wires them together. It creates the basket tab on its
 * page of the main window, the basket register and the waybill-number dialog, then fills the
 * callback slots of the tab, the register and the warehouse tab with lambdas that route calls
 * between them. The shared keys F4, F5 and F6 and the document commands are bound here and act
 * only while their tab is active; the destructor resets those handlers and clears the warehouse
 * slots before deleting the tab. Document commands pass the tab's prepareDocument gate, load the
 * stored basket, print it, and then reopen the basket in the tab.
 */
#include "sales/ui/basket_windows.h"

#include "core/interaction.h"
#include "core/session.h"
#include "counterparties/client_search.h"
#include "counterparties/ui/clients_window.h"
#include "db/connection.h"
#include "db/value_helpers.h"
#include "documents/documents.h"
#include "documents/einvoice_export.h"
#include "sales/basket_actions.h"
#include "sales/basket_model.h"
#include "sales/sale.h"
#include "sales/texts.h"
#include "sales/ui/basket_register_window.h"
#include "sales/ui/basket_tab.h"
#include "sales/ui/ttn_dialog.h"
#include "shell/commands.h"
#include "shell/settings.h"
#include "shell/ui/list_window.h"
#include "shell/ui/main_window.h"
#include "shell/ui/users_window.h"
#include "ui_basket_tab.h"
#include "warehouse/ui/serial_window.h"
#include "warehouse/ui/warehouse_model.h"
#include "warehouse/ui/warehouse_tab.h"
#include "warehouse/ui/warehouse_windows.h"

#include <QFile>
#include <QLayout>
#include <QTabWidget>

namespace {

// Mode keys of the shared list window. The constructor registers a row action under each key, and
// showUnsold and openReserving set the mode before showing the list.
const QString ReservingMode = QStringLiteral("korzsp_reserve");
const QString ErrorMode = QStringLiteral("err");

} // namespace

BasketWindows::BasketWindows(Database& db, Session& session, Settings& settings, Interaction& ui, const Clock& serverClock,
                             ActiveDiscountCard& card, TForm1* main, const Links& links)
    : db_(db), session_(session), settings_(settings), ui_(ui), clock_(serverClock), main_(main), links_(links),
      register_(std::make_unique<TSpisKorzina>(db, session, serverClock, ui, settings, main)),
      ttn_(std::make_unique<TTNkorz>(main))
{
    // The tab is parented to its page. A vertical layout is created only when the page has none,
    // so that the tab can be added to it.
    QWidget* page = main->tabPage(TabBasket);
    tab_ = new BasketTab(db, session, settings, ui, serverClock, card, main, page);
    if (!page->layout())
        new QVBoxLayout(page);
    page->layout()->addWidget(tab_);

    // One client picker is shared by the tab and the register. It offers clients under
    // FilterLegalClients and yields nullopt when no client window is linked or the pick returns
    // nothing.
    const auto pickClient = [this](int preselect) -> std::optional<int> {
        if (!links_.clients)
            return std::nullopt;
        const std::optional<ClientPick> p = links_.clients->pick(FilterLegalClients, preselect);
        return p ? std::optional<int>(p->id) : std::nullopt;
    };
    tab_->pickClient = pickClient;
    register_->pickClient = pickClient;
    // Without a users window, pickUser stays unset.
    if (links_.users)
        tab_->pickUser = [this](int preselect) { return links_.users->pickUser(preselect); };
    tab_->waybillDialog = [this](const WaybillNumberInput& in) { return ttn_->ask(in); };
    // All warehouse wiring, including F5, F6 and the "err" row action, is set only when a
    // warehouse window is linked; otherwise those slots stay unset.
    if (links_.warehouse) {
        WarehouseWindows* w = links_.warehouse;
        tab_->chooseSerial = [w](int goodsId) -> std::optional<int> {
            w->serials()->load(goodsId);
            // A serial id of 0 from the serial window counts as no choice.
            const int id = w->serials()->run();
            return id ? std::optional<int>(id) : std::nullopt;
        };
        tab_->currentWarehouse = [w] { return w->tab()->model()->filter().warehouseId; };
        tab_->warehouseChanged = [w] { w->tab()->search(); };
        w->tab()->reservingBaskets = [this](int goodsId) { return ReservingBaskets(db_, goodsId); };
        w->tab()->addToBasket = [this](int goodsId, const Amount& q) { return tab_->addGoods(goodsId, q); };
        // Each warehouse row becomes a ListedGoods with its price as text to two decimals. The
        // count returned by addAll is reported to the user.
        w->tab()->addAllToBasket = [this](const QList<TSkladTable>& rows) {
            QList<ListedGoods> items;
            for (const TSkladTable& r : rows)
                items.append({r.id, r.naim, r.ser, r.ost, r.cena.toText(2)});
            const int n = tab_->addAll(items);
            ui_.notify(BasketText::InfoTitle, BasketText::AllAdded.arg(n));
        };
        w->tab()->openReservingBasket = [this](int goodsId) { openReserving(goodsId); };
        w->tab()->setSaleKinds(WarehouseSaleKindNames());
        // The lambda reads writeOff through `this` at call time, so hooks assigned after
        // construction are still used.
        w->tab()->sell = [this](int goodsId, int kind, const QDate& date, const Amount& quantity) {
            BasketContext c{db_, session_, clock_, ui_};
            return DirectSale(c, goodsId, kind, date, quantity, writeOff);
        };
        // F6 and F5 act only on the warehouse tab; on any other tab the key does nothing.
        main->setHandler(QStringLiteral("F6"), [w, main] {
            if (main->activeTab() == TabWarehouse)
                w->tab()->sellSelected();
        });
        if (links_.list)
            links_.list->setModeAction(ErrorMode, [w](TFSpis& list, int row) {
                // Column 0 holds the goods id that showUnsold put there. A value of 0, or text
                // that toInt turns into 0, shows nothing.
                const int id = list.cell(row, 0).toInt();
                if (id != 0)
                    w->tab()->showGoods(id);
            });
        main->setHandler(QStringLiteral("F5"), [w, main] {
            if (main->activeTab() == TabWarehouse)
                w->tab()->toBasket();
        });
    }
    tab_->showRegister = [this](int id, int year) { register_->showOn(year, id); };
    tab_->basketChanged = [this](int id) {
        if (register_->isVisible())
            register_->refreshRow(id);
    };
    // Opening from the register also switches the main window to the basket tab.
    register_->openBasket = [this](int id) {
        tab_->openBasket(id);
        main_->tabs()->setCurrentIndex(TabBasket);
    };
    // When the cancelled sale concerns the basket open in the tab, the basket is reloaded; the
    // warehouse search reruns in either case.
    register_->saleCancelled = [this](int id) {
        if (tab_->basketId() == id)
            tab_->openBasket(id);
        if (links_.warehouse)
            links_.warehouse->tab()->search();
    };
    // A payment that closed the invoice open in the tab sold it: the tab shows it closed.
    register_->invoicePaid = [this](int id) {
        if (tab_->basketId() == id)
            tab_->openBasket(id);
        if (links_.warehouse)
            links_.warehouse->tab()->search();
    };
    tab_->showUnsold = [this](const QList<UnsoldLine>& unsold) { showUnsold(unsold); };
    tab_->warrantyCard = [this](int id) {
        // The sale stands whatever the document gives.
        DocumentContext ctx{db_, ui_, clock_, session_, links_.programFolder, !settings_.boolValue(SettingKey::NoVat), true};
        try {
            PrintWarranty(ctx, LoadBasketDoc(db_, id));
        } catch (const DbError& e) {
            ui_.error(BasketText::ErrorTitle, e.text());
        } catch (const std::exception& e) {
            ui_.error(BasketText::ErrorTitle, QString::fromUtf8(e.what()));
        }
    };
    register_->exportInvoice = [this](int id) { exportEInvoice(id); };
    // Deleting the basket open in the tab leaves the tab on a new, empty basket.
    register_->basketDeleted = [this](int id) {
        if (tab_->basketId() == id)
            tab_->newBasket();
    };
    register_->bindClient = [this, pickClient](int id) {
        BasketContext c{db_, session_, clock_, ui_};
        // Edit permission is checked before any client is picked; a database error during that
        // check is shown and ends the action.
        try {
            if (!BasketEditAllowed(db_, session_, ui_, id))
                return;
        } catch (const DbError& e) {
            ui_.error(BasketText::ErrorTitle, e.text());
            return;
        }
        const std::optional<int> client = pickClient(0);
        if (!client)
            return;
        // The draft carries only the id. The tab's client-name field is updated only when the
        // bound basket is the one open there.
        BasketDraft d;
        d.id = id;
        if (BindBasketClient(c, d, *client) && tab_->basketId() == id)
            tab_->form()->KorzinaKlienName->setText(d.clientName);
    };
    if (links_.list)
        links_.list->setModeAction(ReservingMode, [this](TFSpis& list, int row) {
            const int id = list.cell(row, 0).toInt();
            // The list is hidden before the chosen reserving basket is opened in the tab.
            list.hide();
            tab_->openBasket(id);
            main_->tabs()->setCurrentIndex(TabBasket);
        });

    main->setHandler(QStringLiteral("F4"), [this] { tab_->focusAddField(); });
    // The five document commands are bound by caption. Each lambda keeps its own copy of the
    // caption so that document() can tell the commands apart.
    for (const QString& command : {CommandCaption(Command::InvoiceVat), CommandCaption(Command::ContractInvoice),
                                   CommandCaption(Command::PrintTtn1), CommandCaption(Command::PrintTn2),
                                   CommandCaption(Command::SupplyContract)})
        main->setHandler(command, [this, command] { document(command); });
    // The services tab's export belongs to the orders; here only the basket's.
    main->setHandler(Command::ExportEInvoice, [this] {
        // The export needs the basket tab to be active and to pass prepareDocument with a bound
        // client.
        if (main_->activeTab() != TabBasket || !tab_->prepareDocument(true))
            return;
        exportEInvoice(tab_->basketId());
    });
    // The status bar is refreshed each time the basket tab is activated.
    QObject::connect(main, &TForm1::tabActivated, tab_, [this](int tab) {
        if (tab == TabBasket)
            tab_->updateStatusBar();
    });
    // The subscription id is kept so the destructor can unsubscribe.
    settingsSubscription_ = settings_.subscribe([this](SettingKey key) {
        if (key == SettingKey::NoVat)
            tab_->applyVatOption();
    });
}

BasketWindows::~BasketWindows()
{
    // The handlers must not outlive the session's windows.
    TForm1* main = main_;
    // F4 falls back to plain tab switching; this handler captures only the main window, not this
    // object, so it stays valid after destruction.
    main_->setHandler(QStringLiteral("F4"), [main] { main->tabs()->setCurrentIndex(TabBasket); });
    main_->setHandler(QStringLiteral("F5"), {});
    main_->setHandler(QStringLiteral("F6"), {});
    for (const Command c : {Command::InvoiceVat, Command::ContractInvoice, Command::PrintTtn1, Command::PrintTn2,
                            Command::SupplyContract, Command::ExportEInvoice})
        main_->setHandler(c, {});
    if (links_.warehouse) {
        WarehouseTab* w = links_.warehouse->tab();
        w->reservingBaskets = nullptr;
        w->addToBasket = nullptr;
        w->addAllToBasket = nullptr;
        w->openReservingBasket = nullptr;
        w->sell = nullptr;
    }
    // Unsubscribing comes before deleting the tab because the subscription lambda calls tab_.
    settings_.unsubscribe(settingsSubscription_);
    // tab_ is a raw pointer owned here; deleting the widget removes it from its page.
    delete tab_;
}

void BasketWindows::save()
{
    if (main_->activeTab() == TabBasket)
        tab_->save();
}

void BasketWindows::recalculate()
{
    if (main_->activeTab() == TabBasket)
        tab_->recalculate();
}

void BasketWindows::cardChanged()
{
    tab_->recalculate();
}

void BasketWindows::sort()
{
    if (main_->activeTab() == TabBasket)
        tab_->sort();
}

// The register opens on the year of the draft's date, or on the current year when the draft has no
// valid date, with the draft's basket preselected.
void BasketWindows::open()
{
    if (main_->activeTab() != TabBasket)
        return;
    const BasketDraft& d = tab_->model()->draft();
    register_->showOn(d.date.isValid() ? d.date.year() : QDate::currentDate().year(), d.id);
}

void BasketWindows::showUnsold(const QList<UnsoldLine>& unsold)
{
    // Without a linked list window, unsold lines are not shown at all.
    if (!links_.list)
        return;
    TFSpis& list = *links_.list;
    list.clear();
    list.setColumns({QStringLiteral("id"), QStringLiteral("Наименование"), QStringLiteral("Пояснение")});
    for (const UnsoldLine& l : unsold)
        list.addRow({QString::number(l.goodsId), SaleText::BasketLine, l.text});
    list.setMode(ErrorMode);
    list.show();
    list.raise();
}

void BasketWindows::openReserving(int goodsId)
{
    QList<ReservingBasket> baskets;
    // A database error or an empty result ends with a message. A missing list window ends silently
    // after the lookup.
    try {
        baskets = ReservingBasketList(db_, goodsId);
    } catch (const DbError& e) {
        ui_.error(BasketText::ErrorTitle, e.text());
        return;
    }
    if (baskets.isEmpty()) {
        ui_.notify(BasketText::InfoTitle, BasketText::NotReserved);
        return;
    }
    if (!links_.list)
        return;
    TFSpis& list = *links_.list;
    list.clear();
    list.setWindowTitle(BasketText::PickBasket);
    list.setColumns({QStringLiteral("id"), QStringLiteral("Счёт/Корзина"), QStringLiteral("Организация")});
    for (const ReservingBasket& b : baskets)
        list.addRow({QString::number(b.id), BasketText::PickBasketRow.arg(b.id).arg(b.date.toString(QStringLiteral("dd.MM.yyyy"))),
                     b.organization});
    list.setMode(ReservingMode);
    list.show();
    list.raise();
}

void BasketWindows::exportEInvoice(int id)
{
    // Unlike DocumentContext, this context takes the NoVat flag as it is, together with the VAT
    // rate setting.
    EInvoiceContext c{db_, ui_, clock_, session_, links_.programFolder, settings_.boolValue(SettingKey::NoVat),
                      settings_.rate(SettingKey::VatRate)};
    ExportBasketInvoice(c, id);
}

void BasketWindows::document(const QString& command)
{
    if (main_->activeTab() != TabBasket)
        return;
    // Commands other than the two invoices and the two waybills, that is the supply contract, fall
    // through to PrintDeliveryContract.
    const bool invoice = command == CommandCaption(Command::InvoiceVat) || command == CommandCaption(Command::ContractInvoice);
    const bool waybill = command == CommandCaption(Command::PrintTtn1) || command == CommandCaption(Command::PrintTn2);
    if (!tab_->prepareDocument(true))
        return;
    // The waybill number is asked for on a copy of the draft. A cancelled or failed number ends
    // the command; otherwise the number goes to both the field and the model's draft.
    if (waybill) {
        BasketContext c{db_, session_, clock_, ui_};
        BasketDraft d = tab_->model()->draft();
        if (!BasketWaybillNumber(c, d, [this](const WaybillNumberInput& in) { return ttn_->ask(in); }))
            return;
        tab_->form()->KorzTTN->setText(d.ttn);
        tab_->model()->draft().ttn = d.ttn;
    }
    DocumentContext ctx{db_, ui_, clock_, session_, links_.programFolder, !settings_.boolValue(SettingKey::NoVat), true};
    const int id = tab_->basketId();
    try {
        const BasketDoc doc = LoadBasketDoc(db_, id);
        if (invoice) {
            QString name = command == CommandCaption(Command::ContractInvoice) ? QStringLiteral("dogovor3.docx")
                                                                               : QStringLiteral("shetfactura.docx");
            // The second template is offered only for InvoiceVat and only when its file exists in
            // shab; choice index 1 selects it.
            if (command == CommandCaption(Command::InvoiceVat) &&
                QFile::exists(links_.programFolder + QStringLiteral("shab/shetfactura_2.docx")) &&
                ui_.choose(QStringLiteral("Шаблон"), QStringLiteral("Выберите шаблон"),
                           {QStringLiteral("Шаблон 1 - основной"), QStringLiteral("Шаблон 2 - дополнительный")}) == 1)
                name = QStringLiteral("shetfactura_2.docx");
            PrintBasketInvoice(ctx, doc, name);
        } else if (waybill) {
            PrintBasketWaybill(ctx, doc, command == CommandCaption(Command::PrintTtn1) ? QStringLiteral("ttnk.docx")
                                                                                        : QStringLiteral("tnk.docx"));
        } else {
            PrintDeliveryContract(ctx, doc);
        }
    } catch (const DbError& e) {
        ui_.error(BasketText::ErrorTitle, e.text());
    }
    // The invoice may have re-dated the basket or issued it: show what is stored now.
    tab_->openBasket(id);
}
