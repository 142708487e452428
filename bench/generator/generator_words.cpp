/*
 * Supplies the generator's deterministic random source and the word stock it draws on.
 * GeneratorRandom turns a 64-bit state into a stream of numbers and derives ranges, probabilities,
 * amounts and dates from it, so one seed always replays the same sequence. The GeneratorWords
 * functions build people's names, company names, addresses, +375 phone numbers, account numbers
 * and fixed catalogues. They draw from static lists that are built on first use and then shared.
 * Functions that need several draws make them in separate statements or in call chains whose order
 * C++17 fixes, so the draw order, and with it the data, does not depend on the compiler.
 */
#include "generator/generator_words.h"

// Each call advances the state by a fixed constant and scrambles the new state with two
// xor-shift-and-multiply rounds and a final xor-shift; the output depends on the state alone, so
// equal seeds give equal streams.
std::uint64_t GeneratorRandom::next()
{
    std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ULL);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    return z ^ (z >> 31);
}

// Both bounds are inclusive, and the result fits in int because it lies between two int values.
int GeneratorRandom::between(int lo, int hi)
{
    return int(between64(lo, hi));
}

qint64 GeneratorRandom::between64(qint64 lo, qint64 hi)
{
    // An empty or reversed range returns lo instead of failing, e.g. between(5, 3) gives 5.
    if (hi <= lo)
        return lo;
    // The span is inclusive and unsigned, so between64(1, 6) reduces next() modulo 6 and adds 1,
    // giving 1 to 6.
    const std::uint64_t span = std::uint64_t(hi - lo) + 1;
    return lo + qint64(next() % span);
}

double GeneratorRandom::unit()
{
    // Keeps the top 53 bits, the precision of a double, and scales them by 2^-53, so the result
    // lies in [0, 1) and never reaches 1.
    return double(next() >> 11) / double(1ULL << 53);
}

bool GeneratorRandom::chance(double p)
{
    // Because unit() stays below 1, chance(1) is always true and chance(0) always false.
    return unit() < p;
}

Amount GeneratorRandom::cents(qint64 lo, qint64 hi)
{
    // The whole number drawn in [lo, hi] is multiplied by 100 before it becomes the raw value, so
    // cents(5, 7) gives raw 500, 600 or 700.
    return Amount::fromRaw(between64(lo, hi) * 100);
}

QDate GeneratorRandom::dateBetween(const QDate& first, const QDate& last)
{
    // When last comes before first, the offset range is clamped to 0 and first is returned;
    // otherwise both ends can come out, e.g. 1 to 3 January gives an offset of 0, 1 or 2 days.
    return first.addDays(between64(0, qMax<qint64>(0, first.daysTo(last))));
}

namespace GeneratorWords {

namespace {

// Surnames are stored in the masculine form and femaleSurname derives the feminine one; splitting
// on a space works because each entry is a single word.
const QStringList& maleSurnames()
{
    static const QStringList list = QStringLiteral(
        "Иванов Петров Сидоров Козлов Новиков Морозов Волков Соловьёв Лебедев Зайцев Павлов Семёнов Голубев "
        "Виноградов Богданов Воробьёв Фёдоров Михайлов Беляев Тарасов Белов Комаров Орлов Киселёв Макаров "
        "Андреев Ковалёв Ильин Гусев Титов Кузьмин Кудрявцев Баранов Куликов Алексеев Степанов Яковлев Сорокин "
        "Сергеев Романов Захаров Борисов Королёв Герасимов Пономарёв Григорьев Лазарев Медведев Ершов Никитин "
        "Соболев Рябов Поляков Цветков Данилов Жуков Фролов Журавлёв Николаев Крылов Максимов Осипов Белоусов "
        "Федотов Дорофеев Егоров Матвеев Бобров Дмитриев Калинин Анисимов Петухов Антонов Тимофеев Никифоров "
        "Веселов Филиппов Марков Большаков Суханов Миронов Александров Коновалов Шестаков Казаков Ефимов "
        "Денисов Громов Фомин Давыдов Мельников Щербаков Блинов Колесников Карпов Афанасьев Власов Маслов "
        "Исаков Тихонов Гаврилов Родионов Котов Горбунов Быков Зуев Савельев Панов Рыбаков Суворов Абрамов "
        "Воронов Мухин Архипов Трофимов Мартынов Емельянов Чернов Назаров Лобанов Лукин Потапов Некрасов "
        "Жданов Наумов Ермаков Дроздов Игнатьев Савин Логинов Кириллов Моисеев Ефремов Исаев Прохоров Нестеров "
        "Зимин Филатов Крюков Рогов Кулаков Гришин Симонов Мишин Фадеев Носов Шаров Устинов Гордеев Самойлов "
        "Князев Рожков Самсонов Субботин Фокин Блохин Кондратьев Силин Новицкий Высоцкий Ковальский Савицкий")
                                          .split(u' ');
    return list;
}

// Surnames that read the same for women.
const QStringList& plainSurnames()
{
    static const QStringList list = QStringLiteral(
        "Ковальчук Шевчук Лукашевич Кравченко Бондаренко Мельник Жук Павлюченко Шульга Ярошевич Войтович "
        "Рудько Климович Бурак Гриневич Станкевич Карпович Кулешов Мицкевич Радкевич Сушко Левчук Гайдук "
        "Тарасевич Якимович Пашкевич Адамович Дубовик Сенько Юшкевич Козел Ничипорук Кохно")
                                          .split(u' ');
    return list;
}

const QStringList& maleNames()
{
    static const QStringList list = QStringLiteral(
        "Александр Сергей Андрей Дмитрий Алексей Владимир Николай Иван Евгений Михаил Виктор Юрий Олег Павел "
        "Игорь Денис Артём Максим Вадим Антон Василий Геннадий Константин Роман Станислав Валерий Пётр Анатолий "
        "Виталий Леонид Кирилл Руслан Тимур Фёдор")
                                          .split(u' ');
    return list;
}

const QStringList& femaleNames()
{
    static const QStringList list = QStringLiteral(
        "Елена Ольга Наталья Татьяна Ирина Светлана Анна Юлия Мария Екатерина Марина Людмила Галина Валентина "
        "Надежда Алла Инна Виктория Дарья Анастасия Оксана Жанна Лариса Вера Тамара Кристина Алина Полина")
                                          .split(u' ');
    return list;
}

// Keeps the male and female forms of a patronymic together, so one draw gives the form that
// matches the person's sex.
struct Patronymic {
    const char* male;
    const char* female;
};

constexpr Patronymic kPatronymics[] = {
    {"Александрович", "Александровна"}, {"Сергеевич", "Сергеевна"},     {"Андреевич", "Андреевна"},
    {"Дмитриевич", "Дмитриевна"},       {"Алексеевич", "Алексеевна"},   {"Владимирович", "Владимировна"},
    {"Николаевич", "Николаевна"},       {"Иванович", "Ивановна"},       {"Евгеньевич", "Евгеньевна"},
    {"Михайлович", "Михайловна"},       {"Викторович", "Викторовна"},   {"Юрьевич", "Юрьевна"},
    {"Олегович", "Олеговна"},           {"Павлович", "Павловна"},       {"Игоревич", "Игоревна"},
    {"Петрович", "Петровна"},           {"Анатольевич", "Анатольевна"}, {"Васильевич", "Васильевна"},
    {"Геннадьевич", "Геннадьевна"},     {"Леонидович", "Леонидовна"},   {"Степанович", "Степановна"},
};

// A -ский surname loses its last two letters and gains -ая, e.g. Ковальский becomes Ковальская;
// any other surname just gains -а, e.g. Иванов becomes Иванова.
QString femaleSurname(const QString& male)
{
    if (male.endsWith(QStringLiteral("ский")))
        return male.left(male.size() - 2) + QStringLiteral("ая");
    return male + QStringLiteral("а");
}

const QStringList& cities()
{
    static const QStringList list = QStringLiteral(
        "Минск Гомель Брест Гродно Витебск Могилёв Бобруйск Барановичи Борисов Пинск Орша Мозырь Солигорск Лида "
        "Молодечно Полоцк Новополоцк Жлобин Светлогорск Речица Слуцк Жодино Кобрин Слоним Волковыск")
                                          .split(u' ');
    return list;
}

const QStringList& streets()
{
    // Street names contain spaces, so this list is written out entry by entry instead of being
    // split.
    static const QStringList list = {
        QStringLiteral("ул. Ленина"),       QStringLiteral("ул. Советская"),   QStringLiteral("пр-т Независимости"),
        QStringLiteral("ул. Пушкина"),      QStringLiteral("ул. Гагарина"),    QStringLiteral("ул. Мира"),
        QStringLiteral("ул. Кирова"),       QStringLiteral("ул. Октябрьская"), QStringLiteral("ул. Победы"),
        QStringLiteral("ул. Садовая"),      QStringLiteral("ул. Лесная"),      QStringLiteral("ул. Молодёжная"),
        QStringLiteral("ул. Заводская"),    QStringLiteral("ул. Строителей"),  QStringLiteral("ул. Первомайская"),
        QStringLiteral("ул. Московская"),   QStringLiteral("ул. Комсомольская"), QStringLiteral("ул. Фрунзе"),
        QStringLiteral("ул. Калинина"),     QStringLiteral("ул. Чапаева"),     QStringLiteral("пер. Школьный"),
    };
    return list;
}

const QStringList& namePrefixes()
{
    static const QStringList list = QStringLiteral(
        "Бел Строй Техно Агро Энерго Торг Мед Авто Электро Сантех Евро Трейд Пром Мир Гранд Нова Альфа Вест Дом Лес "
        "Мега Спец Инвест Эко Вита Метал Полимер Транс Арго Норд Кварц Сигма Орион Вектор Профи")
                                          .split(u' ');
    return list;
}

// Suffixes are lower case so that OrganizationName can capitalise them after a prefix.
const QStringList& nameSuffixes()
{
    static const QStringList list = QStringLiteral(
        "снаб торг сервис строй маркет пром лайн групп трейд комплект мастер опт плюс центр тех монтаж ресурс "
        "деталь стиль холдинг систем логистик")
                                          .split(u' ');
    return list;
}

QString capitalized(const QString& word)
{
    // An empty word is returned as is; otherwise only the first letter is upper-cased, e.g. торг
    // becomes Торг.
    return word.isEmpty() ? word : word.left(1).toUpper() + word.mid(1);
}

} // namespace

// Draws, in this order, the sex, whether the surname is plain, the surname, the first name and the
// patronymic, with sex 1 taking the male forms. shortName is the surname with initials, e.g.
// Иванов Иван Иванович gives Иванов И.И.
Person RandomPerson(GeneratorRandom& rng)
{
    Person p;
    p.sex = rng.chance(0.55) ? 1 : 0;
    const bool plain = rng.chance(0.2);
    const QString male = plain ? rng.pick(plainSurnames()) : rng.pick(maleSurnames());
    // Plain surnames, and any surname of sex 1, keep the drawn form; the rest get the feminine
    // form.
    const QString surname = p.sex == 1 || plain ? male : femaleSurname(male);
    // Only one of the two picks runs, so each call makes the same number of draws.
    const QString name = p.sex == 1 ? rng.pick(maleNames()) : rng.pick(femaleNames());
    const Patronymic& pat = kPatronymics[rng.between(0, int(std::size(kPatronymics)) - 1)];
    const QString patronymic = QString::fromUtf8(p.sex == 1 ? pat.male : pat.female);
    p.fio = surname + u' ' + name + u' ' + patronymic;
    p.shortName = surname + u' ' + name.left(1) + u'.' + patronymic.left(1) + u'.';
    return p;
}

QString LegalForm(GeneratorRandom& rng)
{
    // ООО fills three of the eight places in this list, just as директора fills two of the five in
    // Position.
    static const QStringList forms = {QStringLiteral("ООО"), QStringLiteral("ООО"), QStringLiteral("ООО"),
                                      QStringLiteral("ЧУП"), QStringLiteral("ЧТУП"), QStringLiteral("ОАО"),
                                      QStringLiteral("ЗАО"), QStringLiteral("УП")};
    return rng.pick(forms);
}

QString OrganizationName(GeneratorRandom& rng)
{
    // One draw per statement: the operands of + are evaluated in no fixed order, and the
    // same seed must give the same names with every compiler.
    QString name = rng.pick(namePrefixes());
    name += capitalized(rng.pick(nameSuffixes()));
    // About 15 % of names get a numeric tail from 1 to 99, e.g. БелТорг-42.
    if (rng.chance(0.15))
        name += QStringLiteral("-") + QString::number(rng.between(1, 99));
    return name;
}

// Builds text such as "г. Минск, ул. Ленина, д. 12, кв. 34", one draw per statement as in
// OrganizationName; the flat number is added with probability 0.6.
QString Address(GeneratorRandom& rng)
{
    QString a = QStringLiteral("г. ") + rng.pick(cities());
    a += QStringLiteral(", ") + rng.pick(streets());
    a += QStringLiteral(", д. ") + QString::number(rng.between(1, 180));
    if (rng.chance(0.6))
        a += QStringLiteral(", кв. ") + QString::number(rng.between(1, 300));
    return a;
}

QString Phone(GeneratorRandom& rng)
{
    static const int codes[] = {29, 33, 44, 25, 17};
    // The chained arg calls draw in the written order because C++17 evaluates each call's object
    // before its argument; the last two fields are zero-padded to two digits, e.g. +375 (29)
    // 123-07-45.
    return QStringLiteral("+375 (%1) %2-%3-%4")
        .arg(codes[rng.between(0, 4)])
        .arg(rng.between(100, 999))
        .arg(rng.between(0, 99), 2, 10, QLatin1Char('0'))
        .arg(rng.between(0, 99), 2, 10, QLatin1Char('0'));
}

QString Iban(GeneratorRandom& rng)
{
    static const char* banks[] = {"PTBK", "SRBK", "NKBK"};
    QString digits;
    // Adding a value from 0 to 9 to u'0' gives the character of that digit.
    for (int i = 0; i < 20; ++i)
        digits += QChar(u'0' + rng.between(0, 9));
    // The result is BY, two digits, a four-letter bank code and the other 18 digits, 28 characters
    // in all; the bank letters match the start of the codes in Banks().
    return QStringLiteral("BY") + digits.left(2) + QString::fromLatin1(banks[rng.between(0, 2)]) + digits.mid(2);
}

QString Position(GeneratorRandom& rng)
{
    static const QStringList list = {QStringLiteral("директора"), QStringLiteral("директора"),
                                     QStringLiteral("генерального директора"), QStringLiteral("заместителя директора"),
                                     QStringLiteral("главного бухгалтера")};
    return rng.pick(list);
}

// Holds three banks whose codes begin with the same four letters that Iban uses.
const std::vector<Bank>& Banks()
{
    static const std::vector<Bank> banks = {
        {QStringLiteral("ОАО «Первый торговый банк»"), QStringLiteral("PTBKBY2X")},
        {QStringLiteral("ЗАО «Северный расчётный банк»"), QStringLiteral("SRBKBY2X")},
        {QStringLiteral("ОАО «Народный кредитный банк»"), QStringLiteral("NKBKBY2X")},
    };
    return banks;
}

const std::vector<GoodsKind>& GoodsKinds()
{
    // Items and variants contain spaces and commas, so entries are split on | instead.
    auto words = [](const char* text) { return QString::fromUtf8(text).split(u'|'); };
    // Each kind holds a category name, an item list, a variant list, two whole numbers, a unit and
    // two flags. The first flag is set only for the kinds sold in м or кг; the second only for
    // Электроинструмент, Бытовая техника and Климатическая техника.
    static const std::vector<GoodsKind> kinds = {
        {QStringLiteral("Кабель и провод"), words("Кабель ВВГнг|Кабель NYM|Провод ПВС|Провод ШВВП|Провод АПВ"),
         words("2х1,5|3х1,5|3х2,5|3х4|5х2,5|2х0,75|3х6"), 40, 900, QStringLiteral("м"), true, false},
        {QStringLiteral("Розетки и выключатели"), words("Розетка|Выключатель|Розетка двойная|Выключатель двухклавишный|Рамка"),
         words("белая|слоновая кость|антрацит|с заземлением|накладная|скрытой установки"), 150, 1800,
         QStringLiteral("шт."), false, false},
        {QStringLiteral("Освещение"), words("Лампа светодиодная|Светильник потолочный|Прожектор светодиодный|Лента светодиодная|Люстра"),
         words("E27 10 Вт|E14 7 Вт|GU10 5 Вт|20 Вт IP65|50 Вт IP65|3 рожка|тёплый свет"), 150, 9000,
         QStringLiteral("шт."), false, false},
        {QStringLiteral("Электроинструмент"), words("Дрель ударная|Перфоратор|Шуруповёрт аккумуляторный|Угловая шлифмашина|Лобзик электрический|Рубанок"),
         words("Стрела 650|Стрела 800|Вектор 18В|Вектор 1200|Мастер ПРО|Гранит 2000"), 4000, 35000,
         QStringLiteral("шт."), false, true},
        {QStringLiteral("Ручной инструмент"), words("Молоток|Набор отвёрток|Ключ разводной|Плоскогубцы|Рулетка|Уровень строительный|Ножовка"),
         words("300 г|500 г|6 предметов|250 мм|5 м|10 м|600 мм|по дереву"), 200, 3000, QStringLiteral("шт."), false, false},
        {QStringLiteral("Крепёж"), words("Саморез|Дюбель|Анкер|Болт|Гайка|Шуруп"),
         words("3,5х25 (100 шт.)|4,2х51 (50 шт.)|6х40 (100 шт.)|8х60 (50 шт.)|М8 (20 шт.)|М10 (10 шт.)"), 60, 900,
         QStringLiteral("шт."), false, false},
        {QStringLiteral("Лакокрасочные материалы"), words("Эмаль ПФ-115|Краска водоэмульсионная|Грунтовка|Лак акриловый|Морилка"),
         words("белая 1,8 кг|белая 0,9 кг|10 л|5 л|бесцветный 0,75 л|орех 0,5 л|серая 2,7 кг"), 300, 4500,
         QStringLiteral("шт."), false, false},
        {QStringLiteral("Сантехника"), words("Смеситель|Кран шаровой|Сифон|Гибкая подводка|Унитаз-компакт|Раковина"),
         words("для кухни|для ванной|1/2\"|3/4\"|50 см|80 см|с полочкой|керамическая"), 200, 25000,
         QStringLiteral("шт."), false, false},
        {QStringLiteral("Трубы и фитинги"), words("Труба полипропиленовая|Труба канализационная|Угол|Тройник|Муфта"),
         words("20 мм|25 мм|32 мм|50 мм|110 мм|90°|45°"), 30, 900, QStringLiteral("шт."), false, false},
        {QStringLiteral("Бытовая техника"), words("Чайник электрический|Утюг|Пылесос|Микроволновая печь|Миксер|Обогреватель масляный"),
         words("Домовик 1500|Домовик 2200|Уют М20|Уют М40|Теплодар 7|Теплодар 9"), 3000, 40000, QStringLiteral("шт."),
         false, true},
        {QStringLiteral("Садовый инвентарь"), words("Лопата штыковая|Грабли|Секатор|Шланг поливочный|Тачка садовая|Лейка"),
         words("с черенком|12 зубьев|200 мм|1/2\" 25 м|3/4\" 20 м|80 л|10 л"), 300, 9000, QStringLiteral("шт."), false, false},
        {QStringLiteral("Хозтовары"), words("Ведро|Таз|Перчатки рабочие|Мешки для мусора|Губка|Щётка"),
         words("12 л|10 л|х/б|120 л (10 шт.)|60 л (20 шт.)|для пола|5 шт."), 30, 700, QStringLiteral("шт."), false, false},
        {QStringLiteral("Сухие смеси"), words("Штукатурка гипсовая|Шпатлёвка финишная|Клей для плитки|Цемент М500|Наливной пол"),
         words("30 кг|25 кг|20 кг|5 кг|50 кг"), 400, 2500, QStringLiteral("шт."), false, false},
        {QStringLiteral("Изоляционные материалы"), words("Пена монтажная|Герметик силиконовый|Изолента|Утеплитель|Плёнка пароизоляционная"),
         words("750 мл|280 мл|19 мм х 20 м|50 мм|75 м²|белый|прозрачный"), 100, 6000, QStringLiteral("шт."), false, false},
        {QStringLiteral("Гвозди на вес"), words("Гвозди строительные|Гвозди толевые|Гвозди финишные|Проволока вязальная"),
         words("2х40|3х70|4х100|3,5х30|1,2 мм"), 250, 600, QStringLiteral("кг"), true, false},
        {QStringLiteral("Автотовары"), words("Аккумулятор|Масло моторное|Антифриз|Щётка стеклоочистителя|Огнетушитель"),
         words("60 Ач|75 Ач|5W-40 4 л|10W-40 1 л|красный 5 л|500 мм|ОП-2"), 300, 20000, QStringLiteral("шт."), false, false},
        {QStringLiteral("Электрощиты и автоматы"), words("Автоматический выключатель|УЗО|Щиток распределительный|Счётчик электроэнергии|Реле напряжения"),
         words("16 А|25 А|40 А 30 мА|на 12 модулей|на 24 модуля|однофазный|трёхфазный"), 400, 12000,
         QStringLiteral("шт."), false, false},
        {QStringLiteral("Климатическая техника"), words("Кондиционер|Водонагреватель|Вентилятор напольный|Тепловая пушка"),
         words("Бриз 07|Бриз 09|Аква 50 л|Аква 80 л|Вихрь 40|Жар 3 кВт"), 8000, 90000, QStringLiteral("шт."), false, true},
    };
    return kinds;
}

const QStringList& ExtraCategories()
{
    // 25 names, split on | because several contain spaces.
    static const QStringList list = QStringLiteral(
        "Акция|Уценка|Новинки|Под заказ|Сезонное|Распродажа|Для дачи|Для ремонта|Подарки|Мелочи у кассы|"
        "Витрина|Склад резерв|Опт|Розница|Комплектующие|Запчасти|Расходные материалы|Упаковка|Образцы|Прочее|"
        "Возвраты|Брак|Выставка|Кредит|Рассрочка")
                                          .split(u'|');
    return list;
}

const QStringList& Warehouses()
{
    static const QStringList list = {QStringLiteral("Магазин"), QStringLiteral("Склад на Заводской"),
                                     QStringLiteral("Павильон на рынке"), QStringLiteral("Склад №4"),
                                     QStringLiteral("Склад №5")};
    return list;
}

const QStringList& Services()
{
    // Built once by an immediately invoked lambda: four fixed services, then every verb with every
    // object, object by object (Установка розетки, Замена розетки, …), so 12 objects by 8 verbs
    // add 96 entries, 100 in all.
    static const QStringList list = [] {
        const QStringList verbs = QStringLiteral("Установка|Замена|Ремонт|Монтаж|Демонтаж|Диагностика|Подключение|Чистка").split(u'|');
        const QStringList objects = QStringLiteral(
            "розетки|выключателя|светильника|смесителя|унитаза|счётчика электроэнергии|электроплиты|"
            "стиральной машины|кондиционера|водонагревателя|двери|замка")
                                        .split(u'|');
        QStringList out;
        out << QStringLiteral("Доставка по городу") << QStringLiteral("Доставка за город (1 км)")
            << QStringLiteral("Подъём на этаж") << QStringLiteral("Выезд мастера");
        for (const QString& o : objects)
            for (const QString& v : verbs)
                out << v + u' ' + o;
        return out;
    }();
    return list;
}

const QStringList& EmployeePositions()
{
    // Split on | because the positions contain spaces; the same holds for the expense, note and
    // free-text lists below.
    static const QStringList list = QStringLiteral(
        "Продавец-консультант|Старший продавец|Кладовщик|Менеджер по продажам|Бухгалтер|Мастер|Водитель-экспедитор")
                                          .split(u'|');
    return list;
}

const QStringList& ExpenseTexts()
{
    static const QStringList list = QStringLiteral(
        "Аренда помещения|Электроэнергия|Услуги связи и интернет|Вывоз мусора|Охрана объекта|Коммунальные услуги|"
        "Обслуживание кассового оборудования|Реклама в газете|Канцтовары|Топливо|Ремонт автомобиля|Программное обеспечение")
                                          .split(u'|');
    return list;
}

const QStringList& NoteTexts()
{
    static const QStringList list = QStringLiteral(
        "Позвонить поставщику насчёт возврата|Проверить остатки на складе|Сдать отчёт в налоговую до 20-го|"
        "Клиент просил перезвонить после обеда|Заказать кабель ВВГнг 3х2,5|Перевесить ценники в зале|"
        "Инвентаризация в субботу|Не забыть продлить договор аренды|Привезли брак, оформить акт|"
        "Выставить счёт постоянному клиенту|Оплатить электроэнергию|Согласовать график отпусков")
                                          .split(u'|');
    return list;
}

const QStringList& FreeTextLines()
{
    static const QStringList list = QStringLiteral("Доставка|Упаковка|Сборка|Резка кабеля|Подъём на этаж").split(u'|');
    return list;
}

} // namespace GeneratorWords
