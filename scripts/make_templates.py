#!/usr/bin/env python3
"""Writes the program's Word templates into shab/.

The templates are plain WordprocessingML built here from a short description of each
document, so that they can be reviewed and regenerated. Fonts: Times New Roman and
Arial, which have metric-compatible free substitutes. Tags are {name}; a table's data
row is followed by its totals row, as the document routines expect.

Usage: scripts/make_templates.py [OUTDIR]   (default: shab/ beside this script's parent)
"""
import os
import sys
import zipfile
from xml.sax.saxutils import escape

W = 'http://schemas.openxmlformats.org/wordprocessingml/2006/main'
R = 'http://schemas.openxmlformats.org/officeDocument/2006/relationships'
FONT = 'Times New Roman'


def run(text, bold=False, size=None):
    props = '<w:rFonts w:ascii="%s" w:hAnsi="%s" w:cs="%s"/>' % (FONT, FONT, FONT)
    if bold:
        props += '<w:b/>'
    if size:
        props += '<w:sz w:val="%d"/><w:szCs w:val="%d"/>' % (size * 2, size * 2)
    return '<w:r><w:rPr>%s</w:rPr><w:t xml:space="preserve">%s</w:t></w:r>' % (props, escape(text))


def para(text='', align=None, bold=False, size=None, space_after=0):
    ppr = '<w:spacing w:after="%d" w:line="240" w:lineRule="auto"/>' % space_after
    if align:
        ppr += '<w:jc w:val="%s"/>' % align
    mark = '<w:rPr><w:rFonts w:ascii="%s" w:hAnsi="%s" w:cs="%s"/>%s%s</w:rPr>' % (
        FONT, FONT, FONT, '<w:b/>' if bold else '',
        '<w:sz w:val="%d"/><w:szCs w:val="%d"/>' % (size * 2, size * 2) if size else '')
    return '<w:p><w:pPr>%s%s</w:pPr>%s</w:p>' % (ppr, mark, run(text, bold, size) if text else '')


def table(rows, widths, size=9, borders=True, header_rows=1):
    """rows: lists of cell texts; a text may carry a prefix '!' for bold."""
    total = sum(widths)
    b = ''
    if borders:
        b = '<w:tblBorders>' + ''.join(
            '<w:%s w:val="single" w:sz="4" w:space="0" w:color="000000"/>' % s
            for s in ('top', 'left', 'bottom', 'right', 'insideH', 'insideV')) + '</w:tblBorders>'
    out = ['<w:tbl><w:tblPr><w:tblW w:w="%d" w:type="dxa"/>%s<w:tblLayout w:type="fixed"/>'
           '<w:tblCellMar><w:left w:w="50" w:type="dxa"/><w:right w:w="50" w:type="dxa"/></w:tblCellMar>'
           '</w:tblPr><w:tblGrid>' % (total, b)]
    out += ['<w:gridCol w:w="%d"/>' % w for w in widths]
    out.append('</w:tblGrid>')
    for i, row in enumerate(rows):
        out.append('<w:tr>')
        col = 0
        for cell in row:
            span = 1
            if isinstance(cell, tuple):
                cell, span = cell
            bold = i < header_rows or cell.startswith('!')
            cell = cell.lstrip('!')
            width = sum(widths[col:col + span])
            tcpr = '<w:tcW w:w="%d" w:type="dxa"/>' % width
            if span > 1:
                tcpr += '<w:gridSpan w:val="%d"/>' % span
            align = 'center' if i < header_rows else None
            out.append('<w:tc><w:tcPr>%s</w:tcPr>%s</w:tc>' % (tcpr, para(cell, align, bold, size)))
            col += span
        out.append('</w:tr>')
    out.append('</w:tbl>')
    return ''.join(out)


def document(blocks, landscape=False):
    w, h = (16838, 11906) if landscape else (11906, 16838)
    body = ''.join(blocks)
    return ('<?xml version="1.0" encoding="UTF-8" standalone="yes"?>'
            '<w:document xmlns:w="%s" xmlns:r="%s"><w:body>%s'
            '<w:sectPr><w:pgSz w:w="%d" w:h="%d"%s/>'
            '<w:pgMar w:top="851" w:right="567" w:bottom="851" w:left="1134" w:header="425" w:footer="425" w:gutter="0"/>'
            '</w:sectPr></w:body></w:document>') % (
        W, R, body, w, h, ' w:orient="landscape"' if landscape else '')


STYLES = ('<?xml version="1.0" encoding="UTF-8" standalone="yes"?>'
          '<w:styles xmlns:w="%s"><w:docDefaults><w:rPrDefault><w:rPr>'
          '<w:rFonts w:ascii="%s" w:hAnsi="%s" w:cs="%s" w:eastAsia="%s"/><w:sz w:val="22"/><w:szCs w:val="22"/>'
          '<w:lang w:val="ru-RU"/></w:rPr></w:rPrDefault><w:pPrDefault><w:pPr><w:spacing w:after="0"/></w:pPr>'
          '</w:pPrDefault></w:docDefaults><w:style w:type="paragraph" w:default="1" w:styleId="Normal">'
          '<w:name w:val="Normal"/></w:style></w:styles>') % (W, FONT, FONT, FONT, FONT)

CONTENT_TYPES = ('<?xml version="1.0" encoding="UTF-8" standalone="yes"?>'
                 '<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">'
                 '<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>'
                 '<Default Extension="xml" ContentType="application/xml"/>'
                 '<Override PartName="/word/document.xml" ContentType="application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml"/>'
                 '<Override PartName="/word/styles.xml" ContentType="application/vnd.openxmlformats-officedocument.wordprocessingml.styles+xml"/>'
                 '</Types>')
ROOT_RELS = ('<?xml version="1.0" encoding="UTF-8" standalone="yes"?>'
             '<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">'
             '<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument" Target="word/document.xml"/>'
             '</Relationships>')
DOC_RELS = ('<?xml version="1.0" encoding="UTF-8" standalone="yes"?>'
            '<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">'
            '<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/styles" Target="styles.xml"/>'
            '</Relationships>')


def write(path, blocks, landscape=False):
    with zipfile.ZipFile(path, 'w', zipfile.ZIP_DEFLATED) as z:
        for name, data in (('[Content_Types].xml', CONTENT_TYPES), ('_rels/.rels', ROOT_RELS),
                           ('word/_rels/document.xml.rels', DOC_RELS), ('word/styles.xml', STYLES),
                           ('word/document.xml', document(blocks, landscape))):
            info = zipfile.ZipInfo(name, date_time=(2024, 1, 1, 0, 0, 0))
            info.compress_type = zipfile.ZIP_DEFLATED
            z.writestr(info, data)


# --- shared pieces ---

def own_requisites():
    return [para('{rekviz_org}', 'center', True, 12),
            para('{rekviz_adres}, тел. {rekviz_phone}', 'center', size=10),
            para('Р/с {rekviz_raschet} в {rekviz_bank}, код {rekviz_bic}, УНП {rekviz_unp}', 'center', size=10,
                 space_after=200)]


def client_requisites(title='Покупатель'):
    return [para('%s: {klient_org}' % title, size=10),
            para('Адрес: {klient_adres}, тел. {klient_phone}', size=10),
            para('Р/с {klient_raschet} в {klient_bank}, код {klient_bic}, УНП {klient_unp}', size=10,
                 space_after=120)]


GOODS9 = ['№', 'Наименование товара', 'Ед. изм.', 'Кол-во', 'Цена, руб.', 'Сумма, руб.', 'Ставка НДС, %',
          'Сумма НДС, руб.', 'Всего с НДС, руб.']
GOODS9_W = [400, 3400, 700, 800, 1000, 1100, 900, 1000, 1200]


def invoice_table():
    # Row 2 numbers the columns, row 3 is the data row, row 4 the totals row.
    return table([GOODS9, [str(i) for i in range(1, 10)], [''] * 9, ['', '!ИТОГО'] + [''] * 7], GOODS9_W,
                 header_rows=2)


def signatures():
    return [para('', space_after=200),
            para('Руководитель ____________ {rekviz_finic}', size=10),
            para('М.П.', size=10)]


def waybill(title):
    # Tables 1 and 2 are the heading boxes; table 3 is the goods table (data row 4).
    head = table([['УНП грузоотправителя', 'УНП грузополучателя', 'Дата'],
                  ['{rekviz_unp}', '{klient_unp}', '{doc_date}']], [3000, 3000, 3000])
    parties = table([['Грузоотправитель', '{rekviz_org}, {rekviz_adres}'],
                     ['Грузополучатель', '{klient_org}, {klient_adres}'],
                     ['Основание отпуска', '{doc_osnovanie}']], [3000, 7000], header_rows=0)
    goods = table([['Наименование товара', 'Ед. изм.', 'Кол-во', 'Цена, руб.', 'Стоимость, руб.',
                    'Ставка НДС, %', 'Сумма НДС, руб.', 'Стоимость с НДС, руб.', 'Примечание'],
                   ['', '', '', 'руб.', 'руб.', '%', 'руб.', 'руб.', ''],
                   ['1', '2', '3', '4', '5', '6', '7', '8', '9'],
                   [''] * 9, ['!ИТОГО'] + [''] * 8],
                  [3000, 700, 800, 1000, 1100, 900, 1000, 1200, 900], header_rows=3)
    return [para(title, 'center', True, 14, 120), head, para(), parties, para(), goods,
            para('Всего сумма НДС: {doc_summands}', size=10),
            para('Всего стоимость с НДС: {doc_summsnds}', size=10, space_after=200),
            para('Отпуск разрешил ____________ {rekviz_finic}', size=10),
            para('Товар к перевозке принял ____________', size=10),
            para('Товар получил ____________ {klient_fio}', size=10)]


def parties_tables():
    # Tables 1 and 2 of the invoices: the parties and the payment terms.
    return [table([['Поставщик', 'Покупатель'],
                   ['{rekviz_org}, УНП {rekviz_unp}', '{klient_org}, УНП {klient_unp}'],
                   ['{rekviz_adres}', '{klient_adres}'],
                   ['Р/с {rekviz_raschet} в {rekviz_bank}, код {rekviz_bic}',
                    'Р/с {klient_raschet} в {klient_bank}, код {klient_bic}']], [5000, 5000], size=9),
            para(),
            table([['Валюта платежа', 'Срок оплаты'], ['белорусский рубль', '5 банковских дней']], [5000, 5000],
                  size=9),
            para()]


def invoice(title, variant_note=''):
    return [para('%s № {doc_nomer} от {doc_date}' % title, 'center', True, 14, 120)] + parties_tables() + [
        para(variant_note, size=10, space_after=120),
        invoice_table(),
        para('', space_after=120),
        para('Сумма НДС: {doc_summands}', size=10),
        para('Всего к оплате: {doc_summsnds}', size=10, bold=True)] + signatures()


def contract_head(title):
    return [para(title, 'center', True, 14),
            para('г. Минск\t\t\t\t\t\t\t{doc_date} г.', size=11, space_after=200),
            para('{rekviz_org}, именуемое в дальнейшем «Поставщик», в лице {rekviz_fio_rodit}, '
                 'действующего на основании {rekviz_naosnov}, с одной стороны, и {klient_org}, именуемое в '
                 'дальнейшем «Покупатель», в лице{klient_doljnost} {klient_fio}, действующего на основании '
                 '{klient_naosnov}, с другой стороны, заключили настоящий договор о нижеследующем:', 'both', size=11,
                 space_after=120)]


def contract_tail():
    return [para('Реквизиты сторон', 'center', True, 11, 60),
            table([['Поставщик', 'Покупатель'],
                   ['{rekviz_org}\n', '{klient_org}'],
                   ['{rekviz_adres}', '{klient_adres}'],
                   ['Р/с {rekviz_raschet}, {rekviz_bank}, код {rekviz_bic}',
                    'Р/с {klient_raschet}, {klient_bank}, код {klient_bic}'],
                   ['УНП {rekviz_unp}', 'УНП {klient_unp}, ОКПО {klient_okpo}'],
                   ['____________ {rekviz_finic}', '____________ {klient_fio}']], [5000, 5000], size=10,
                  borders=False)]


def templates():
    t = {}
    t['tnk.docx'] = (waybill('ТОВАРНАЯ НАКЛАДНАЯ ТН-2'), True)
    t['ttnk.docx'] = (waybill('ТОВАРНО-ТРАНСПОРТНАЯ НАКЛАДНАЯ ТТН-1'), True)
    t['shetfactura.docx'] = (invoice('СЧЁТ-ФАКТУРА', 'Счёт-фактура выставлен по договору поставки.'), False)
    t['shetfactura_2.docx'] = (invoice('СЧЁТ', 'Счёт действителен к оплате в течение 5 банковских дней.'), False)
    t['dogovor3.docx'] = (contract_head('ДОГОВОР - СЧЁТ № {doc_nomer}') + [
        para('1. Поставщик передаёт, а Покупатель принимает и оплачивает товар:', 'both', size=11, space_after=60)]
        + parties_tables() + [
        invoice_table(),
        para('Сумма НДС: {doc_summands}', size=11),
        para('2. Общая сумма договора: {doc_summsnds}.', 'both', size=11),
        para('3. Оплата производится в течение 5 банковских дней с даты подписания договора.', 'both', size=11,
             space_after=120)] + contract_tail(), False)
    t['dogovor2.docx'] = (contract_head('ДОГОВОР ПОСТАВКИ № {doc_nomer}') + [
        para('1. Поставщик обязуется поставлять, а Покупатель принимать и оплачивать товар по счетам Поставщика.',
             'both', size=11),
        para('2. Ориентировочная сумма договора: {doc_summsnds}.', 'both', size=11),
        para('3. Договор действует до 31 декабря текущего года.', 'both', size=11, space_after=120)]
        + contract_tail(), False)
    t['dogovor.docx'] = (contract_head('ДОГОВОР № {doc_nomer} на оказание услуг') + [
        para('1. Исполнитель оказывает Заказчику следующие услуги:', 'both', size=11),
        para('\t{doc_spis_uslyg}', size=11),
        para('2. Стоимость услуг: {doc_summsnds}.', 'both', size=11),
        para('3. Оплата производится в течение 5 банковских дней.', 'both', size=11, space_after=120)]
        + contract_tail(), False)
    t['prilojenie.docx'] = ([
        para('Приложение к договору № {doc_nomer} от {doc_date} г.', 'right', size=10, space_after=200),
        para('АКТ сдачи-приёмки оказанных услуг', 'center', True, 14, 120),
        para('{rekviz_org} и {klient_org} составили настоящий акт о том, что услуги оказаны полностью и в срок '
             'на сумму {doc_summsnds}.', 'both', size=11),
        para('Стороны претензий друг к другу не имеют.', 'both', size=11, space_after=200),
        para('Исполнитель ____________ {rekviz_finic}\t\tЗаказчик ____________ {klient_fio}', size=11)], False)
    t['schet.docx'] = (own_requisites() + [
        para('Счёт № {doc_nomer} от {doc_date} г.', 'center', True, 14, 60)] + client_requisites('Заказчик') + [
        invoice_table(),
        para('Сумма НДС: {doc_summands}', size=10),
        para('Всего к оплате: {doc_summsnds}', size=10, bold=True)] + signatures(), False)
    t['garant.docx'] = ([
        para('ГАРАНТИЙНЫЙ ТАЛОН', 'center', True, 14, 60),
        para('{rekviz_org}, {rekviz_adres}, тел. {rekviz_phone}', 'center', size=10),
        para('Дата продажи: {doc_date}', size=10, space_after=120),
        table([['№', 'Код', 'Наименование товара', 'Серийный №', 'Кол-во', 'Гарантия'], [''] * 6],
              [400, 800, 4200, 2000, 800, 1300]),
        para('', space_after=120),
        para('Продавец ____________ {rekviz_finic}', size=10),
        para('С условиями гарантии ознакомлен ____________', size=10)], False)
    t['tovchek.docx'] = ([
        para('{rekviz_org}', 'center', True, 11),
        para('УНП {rekviz_unp}', 'center', size=10),
        para('ТОВАРНЫЙ ЧЕК (копия) от {doc_date}', 'center', True, 12, 120),
        table([['Наименование товара', 'Ед. изм.', 'Кол-во', 'Цена, руб.', 'Сумма, руб.', 'Ставка НДС, %',
                'Сумма НДС, руб.', 'Всего, руб.', ''], [''] * 9, [''] * 9],
              [3000, 700, 800, 1000, 1100, 900, 1000, 1200, 300]),
        para('Всего: {doc_summsnds}', size=10, space_after=120),
        para('Продавец ____________ {rekviz_finic}', size=10)], False)
    t['rko.docx'] = ([
        para('{rekviz_org}', size=10),
        para('УНП {rekviz_unp}', size=10, space_after=120),
        para('РАСХОДНЫЙ КАССОВЫЙ ОРДЕР № {doc_nomer}', 'center', True, 13),
        para('от {doc_date}', 'center', size=11, space_after=120),
        table([['Сумма, руб.', 'Основание'], ['{doc_summsnds}', 'Возврат денег покупателю']], [3000, 7000]),
        para('', space_after=120),
        para('Выдать: ________________________________', size=11),
        para('Сумма прописью: {doc_summapropis}', size=11, space_after=120),
        para('Руководитель ____________ {rekviz_finic}', size=11),
        para('Получил ____________   Выдал кассир ____________', size=11)], False)
    t['cena.docx'] = ([
        table([['{naim}'] * 4, ['{cena}'] * 4, ['{info}'] * 4], [2500, 2500, 2500, 2500], size=10, header_rows=0)],
        False)
    t['RRC.docx'] = ([
        para('{rekviz_org}', size=10),
        para('РЕЕСТР РОЗНИЧНЫХ ЦЕН к накладной № {nom} от {date}', 'center', True, 12, 120),
        table([['№', 'Наименование', 'Ед.', 'Кол-во', 'Цена поставщика', 'Надбавка, %', 'Сумма надбавки',
                'НДС упл.', 'Ставка НДС, %', 'НДС исход.', 'Розничная цена', 'Розничная цена (ед.)', 'Серийный №',
                '№ накладной'], [''] * 14],
              [400, 2700, 500, 700, 1100, 900, 1000, 900, 700, 900, 1100, 1100, 1400, 1000], size=8),
        para('', space_after=120),
        para('Ответственное лицо ____________ {inicial} ({fio})', size=10)], True)
    t['kartochka1.docx'] = ([
        para('{rekviz_org}', size=10),
        table([['Работник'], ['{fio}']], [6000], header_rows=0),
        table([['Год'], ['{year}']], [3000], header_rows=0),
        para('ЛИЦЕВОЙ СЧЁТ', 'center', True, 12, 60),
        table([['Месяц', 'Начислено', '', '', '', 'Вычеты', '', '', '', 'Облагаемая база', '', 'Удержано', '', '',
                'К выдаче'],
               ['', 'Оклад', 'Больничные', 'Отпускные', 'Всего', '', 'Стандартный', 'Социальный', '', '', 'База',
                'Налог', 'Прочие', 'Всего удержано', ''],
               ['', 'руб.', 'руб.', 'руб.', 'руб.', '', 'руб.', 'руб.', '', '', 'руб.', 'руб.', 'руб.', 'руб.', 'руб.'],
               [str(i) for i in range(1, 16)],
               [''] * 15],
              [1200, 900, 900, 900, 900, 100, 900, 900, 100, 100, 900, 900, 900, 900, 900], size=8, header_rows=4)],
        True)
    t['spisan.docx'] = ([
        para('{organization}', size=10, space_after=120),
        para('АКТ СПИСАНИЯ № {nomer} от {date}', 'center', True, 13, 120),
        table([['Наименование', 'Кол-во', 'Цена, руб.', 'Причина', 'Стоимость, руб.'], [''] * 5, [''] * 5],
              [4200, 900, 1300, 2000, 1500]),
        para('', space_after=120),
        para('Всего списано {kolvo} ед. на сумму {summa} руб. ({sumprop})', size=11, space_after=200),
        para('Ответственное лицо ____________ {fio}', size=11)], False)
    t['aktsverki.docx'] = ([
        para('АКТ СВЕРКИ взаимных расчётов {period}', 'center', True, 13),
        para('между {rekviz_org} и {org}', 'center', size=11, space_after=120),
        table([['Сальдо на начало периода', 'Дебет', 'Кредит'], ['', '', '']], [5000, 2500, 2500]),
        table([['Документ', 'Дата', 'Дебет', 'Кредит'], ['', '', '', '']], [4000, 2000, 2000, 2000]),
        table([['Оплата', 'Дата', 'Дебет', 'Кредит'], ['', '', '', '']], [4000, 2000, 2000, 2000]),
        table([['Обороты за период', 'Дебет', 'Кредит'], ['', '', '']], [5000, 2500, 2500]),
        table([['Сальдо на конец периода', 'Дебет', 'Кредит'], ['', '', '']], [5000, 2500, 2500]),
        para('', space_after=120),
        para('____________ {rekviz_finic}\t\t\t____________', size=11)], False)
    t['platved.docx'] = ([
        para('{organizat}', size=10, space_after=120),
        para('ПЛАТЁЖНАЯ ВЕДОМОСТЬ за {date}', 'center', True, 13, 120),
        table([['№', 'Фамилия, имя, отчество', 'Сумма, руб.', 'Подпись'], [''] * 4, [''] * 4],
              [500, 5000, 2000, 2000]),
        para('', space_after=120),
        para('Всего к выдаче: {summa}', size=11, space_after=200),
        para('Выдал ____________ {fio}', size=11)], False)
    t['OsnovnSredstva.docx'] = ([
        para('{rekviz_org}', size=10),
        para('ИНВЕНТАРНАЯ КАРТОЧКА учёта основного средства № {id}', 'center', True, 12, 120),
        para('Наименование: {naim}', size=11),
        para('Норма амортизации: {norma}', size=11),
        para('Документ поступления: {docum}', size=11),
        para('Дата ввода в эксплуатацию: {date}', size=11),
        para('Дата списания: {datespis}', size=11, space_after=120),
        table([['Период', 'Сумма амортизации, руб.', 'Остаточная стоимость, руб.'], [''] * 3, [''] * 3],
              [4000, 3000, 3000])], False)
    return t


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, '..', 'shab')
    os.makedirs(out, exist_ok=True)
    for name, (blocks, landscape) in sorted(templates().items()):
        write(os.path.join(out, name), blocks, landscape)
    print('%d templates written to %s' % (len(templates()), os.path.abspath(out)))


if __name__ == '__main__':
    main()
