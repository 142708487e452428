#pragma once

#include "counterparties/client_search.h"
#include "counterparties/clients.h"

#include <QDialog>
#include <QPointer>
#include <optional>

class ClientListModel;
class Clock;
class Database;
class DbError;
class Interaction;
class TFSpis;
struct ActiveDiscountCard;
struct Session;

namespace Ui {
class Tklients;
}

// What a window that needs a counterparty gets from the register.
struct ClientPick {
    int id = 0;
    QString organization;
    QString name; // organization, or the name of a private person
};

// The counterparty register ("Контрагенты (клиенты)"): a modeless window of all
// counterparties, and the modal picker every other window uses.
class Tklients : public QDialog {
    Q_OBJECT
public:
    // `list` is the shared list window the debt report goes to; without one the register
    // makes its own.
    Tklients(Database& db, const Session& session, Interaction& ui, ActiveDiscountCard& card, const Clock& clock,
             TFSpis* list = nullptr, QWidget* parent = nullptr);
    ~Tklients() override;

    // The picker: hides the register if it is open, sets the type filter (ClientTypeFilter)
    // and, when not 0, the type of a new entry (ClientKind), lists the counterparties with
    // `preselectId` selected and shows the window modally. The chosen counterparty on OK.
    std::optional<ClientPick> pick(int typeFilter, int preselectId = 0, int newEntryType = 0);
    // The same set-up without showing the window.
    void preparePick(int typeFilter, int preselectId = 0, int newEntryType = 0);

    void setTypeFilter(int filter); // does not search
    int typeFilter() const;
    void setNewEntryType(int type);
    void setSearchText(const QString& text);
    // Lists the counterparties of the filter and search text; the row of `preselectId`,
    // when listed, is selected and loaded into the form.
    void clientSearch(int preselectId = 0);

    int currentId() const { return currentId_; }
    // The form as it stands, with the current id.
    ClientRecord formRecord() const;
    void setFormRecord(const ClientRecord& record);
    // The counterparty the register has selected (id and names as stored).
    std::optional<ClientPick> selectedClient();
    bool bindCardVisible() const;

    ClientListModel* model() const { return model_; }
    TFSpis* listWindow();

public slots:
    void search();      // "Поиск"
    void add();         // "Добавить"
    void save();        // "Сохранить"
    void reset();       // "Сброс"
    void removeClient(); // "Удалить клиента и его заказы"
    void bindCard();    // "Привязать карту"
    void showDebts();   // "Долги клиента (организации)"
    void ok();          // "OK"

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    ClientSearchQuery currentQuery() const;
    // Fills the list; the row of `selectId` is selected, and loaded into the form when `load`.
    void runSearch(int selectId, bool load);
    void selectClient(int id);
    void selectRowQuietly(int row);
    void clearListSelection();
    void setCurrentId(int id);
    void applyTypeToFields();
    void updateBindCard();
    void showError(const DbError& e);

    Ui::Tklients* ui_;
    Database& db_;
    const Session& session_;
    Interaction& interaction_;
    ActiveDiscountCard& card_;
    const Clock& clock_;
    QPointer<TFSpis> list_;
    ClientListModel* model_;
    int currentId_ = 0;
    int loadedType_ = 0; // type of the counterparty loaded by selection; 0 for none
    bool loading_ = false;
    bool searchedOnce_ = false; // the register shows its first rows when it first opens
};
