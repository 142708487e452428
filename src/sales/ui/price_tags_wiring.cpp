/*
 * Wires the price tag command to the warehouse tab, the tag list window and the basket tab. The
 * warehouse path confirms the tag count, loads every row matching the tab's filter and hands them
 * to `TPrintCeni`; that window's print then leads to `PrintListPriceTags`, which confirms against
 * the copies option and prints. The basket path confirms, may give the basket a waybill number
 * through its dialog, and prints from the basket's draft. Both print calls receive a
 * `DocumentContext` built by `Context`.
 */
#include "sales/ui/price_tags_wiring.h"

#include "core/interaction.h"
#include "core/session.h"
#include "db/connection.h"
#include "documents/documents.h"
#include "sales/basket_waybill.h"
#include "sales/price_tag_list.h"
#include "sales/price_tag_texts.h"
#include "sales/basket_model.h"
#include "sales/ui/basket_tab.h"
#include "sales/ui/basket_windows.h"
#include "sales/ui/print_ceni.h"
#include "sales/ui/ttn_dialog.h"
#include "shell/settings.h"
#include "ui_basket_tab.h"
#include "warehouse/ui/warehouse_model.h"
#include "warehouse/ui/warehouse_tab.h"
#include "warehouse/warehouse_search.h"

#include <limits>

namespace {

DocumentContext Context(PriceTagSession& s)
{
    // The VAT flag is the negation of the `NoVat` setting, so it is true when that setting is
    // absent or false.
    return DocumentContext{s.db, s.ui, s.clock, s.session, s.session.ProgramFolder,
                           !s.settings.boolValue(SettingKey::NoVat), true};
}

} // namespace

void StartWarehousePriceTags(PriceTagSession& s, WarehouseTab& tab, TPrintCeni& window)
{
    if (!ConfirmTagCount(s.ui, tab.model()->totals().count))
        return;
    QList<TSkladTable> found;
    try {
        WaitScope wait(s.ui, PriceTagText::LoadingTemplate);
        // Offset 0 and the largest int as the limit fetch every row the filter matches, not just
        // the page on screen. The wait indicator ends with the try block, before the window is
        // shown or an error is reported.
        found = WarehousePage(s.db, tab.model()->filter(), 0, std::numeric_limits<int>::max());
    } catch (const DbError& e) {
        s.ui.error(PriceTagText::ErrorTitle, e.text());
        return;
    }
    window.showRows(PriceTagRowsFromWarehouse(found));
}

void PrintListPriceTags(PriceTagSession& s, const QList<PriceTagRow>& rows)
{
    // The copies option is read before confirming, because the confirmation is asked over the rows
    // together with that number.
    const PriceTagOptions o = PriceTagOptionsFrom(s.settings, s.session.ProgramFolder);
    if (!ConfirmListPrint(s.ui, rows, o.copies))
        return;
    DocumentContext ctx = Context(s);
    PriceTagsFromList(ctx, rows, o);
}

void StartBasketPriceTags(PriceTagSession& s, BasketWindows& baskets)
{
    BasketTab* tab = baskets.tab();
    const PriceTagOptions o = PriceTagOptionsFrom(s.settings, s.session.ProgramFolder);
    if (!ConfirmBasketTags(s.ui, tab->model()->draft().rows, o.copies))
        return;
    // The basket's own waybill is asked for as before its waybill documents; whatever the
    // answer, the tags are made.
    if (tab->prepareDocument(false)) {
        BasketContext c{s.db, s.session, s.clock, s.ui};
        BasketDraft d = tab->model()->draft();
        TTNkorz* dialog = baskets.waybillDialog();
        // When the basket has no waybill dialog, the number step is skipped and the tags are still
        // made.
        if (dialog && BasketWaybillNumber(c, d, [dialog](const WaybillNumberInput& in) { return dialog->ask(in); })) {
            tab->form()->KorzTTN->setText(d.ttn);
            tab->model()->draft().ttn = d.ttn;
        }
    }
    // The draft is read again, so the tags are made from the draft as it stands after any waybill
    // number was stored.
    const BasketDraft& d = tab->model()->draft();
    DocumentContext ctx = Context(s);
    PriceTagsFromBasket(ctx, tab->basketId(), d.rows, d.layout, o);
}
