/*
 * Loads a .docx package (a zip archive) into memory, keeping each entry's raw bytes in archive
 * order and parsing XML parts only when part() first asks for them. save() rebuilds the archive
 * from those entries: parts marked dirty are re-serialized, and the rest are written from their
 * original bytes. Tag replacement finds {name} placeholders in the paragraphs of the body, header
 * and footer parts, even when Word split a tag over several runs, and inserts values whose tabs
 * and line breaks become w:tab elements and new paragraphs. DocxTable edits nodes of the document
 * part through its owning DocxDocument and shares that object's row cache, which any method that
 * adds or removes rows clears. Pictures are hashed, so identical image data reuses one media entry
 * and relationship id.
 */
#include "documents/docx.h"

#include "documents/doc_texts.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <pugixml.hpp>
#include <zip.h>

#include <sstream>
#include <vector>

using pugi::xml_node;

// Parsed XML of one package entry; dirty tells save() to serialize this tree instead of copying
// the entry's original bytes.
struct DocxDocument::Part {
    pugi::xml_document xml;
    bool dirty = false;
};

namespace {

// The main body part; fromBytes rejects a package that lacks it or whose XML does not parse.
const QString DocumentPart = QStringLiteral("word/document.xml");

bool Named(xml_node n, const char* name) { return std::strcmp(n.name(), name) == 0; }

QString NodeText(xml_node t) { return QString::fromUtf8(t.text().get()); }

void SetNodeText(xml_node t, const QString& text)
{
    // Also adds xml:space="preserve" when the attribute is missing, so that leading and trailing
    // spaces of the value are kept in the saved text.
    t.text().set(text.toUtf8().constData());
    if (!t.attribute("xml:space"))
        t.append_attribute("xml:space") = "preserve";
}

// One piece of a paragraph's visible text: a w:t, or a tab or break that a tag cannot span.
struct Segment {
    // The source element: a w:t for text, or the w:tab, w:br or w:cr it stands for.
    xml_node node;
    QString text;
    // True only for w:t; placeholder segments are never written back.
    bool editable;
};

// The visible runs of one paragraph, through hyperlinks, smart tags, content controls
// and insertions, but not deletions, field codes or the paragraphs of text boxes
// anchored in it (those are paragraphs of their own).
void CollectSegments(xml_node parent, std::vector<Segment>& out)
{
    // Walks the children in document order and recurses into wrapper elements, so segments come
    // out in reading order.
    for (xml_node child : parent.children()) {
        if (child.type() != pugi::node_element)
            continue;
        const char* n = child.name();
        // A nested w:p or w:tbl is skipped because the //w:p query reaches those paragraphs on its
        // own; deleted text, field codes and property blocks are not visible text.
        if (!std::strcmp(n, "w:p") || !std::strcmp(n, "w:del") || !std::strcmp(n, "w:moveFrom")
            || !std::strcmp(n, "w:instrText") || !std::strcmp(n, "w:delText") || !std::strcmp(n, "w:pPr")
            || !std::strcmp(n, "w:rPr") || !std::strcmp(n, "w:tbl"))
            continue;
        if (!std::strcmp(n, "w:t")) {
            out.push_back({child, NodeText(child), true});
        } else if (!std::strcmp(n, "w:tab") || !std::strcmp(n, "w:br") || !std::strcmp(n, "w:cr")) {
            // One placeholder character keeps offsets aligned with the joined text, and since the
            // tag pattern cannot match it, a tag that spans a tab or break is never found.
            out.push_back({child, QStringLiteral("\x01"), false});
        } else {
            CollectSegments(child, out);
        }
    }
}

const QRegularExpression& TagPattern()
{
    // Compiled once. It matches a brace pair around one or more ASCII letters, digits or
    // underscores: "{Name_1}" matches, while "{}" and "{a b}" do not.
    static const QRegularExpression re(QStringLiteral("\\{[A-Za-z0-9_]+\\}"));
    return re;
}

xml_node AncestorParagraph(xml_node n)
{
    // Returns the nearest enclosing w:p, or a null node when there is none.
    for (xml_node p = n.parent(); p; p = p.parent()) {
        if (Named(p, "w:p"))
            return p;
    }
    return {};
}

// The w:t holds one text piece; its tabs become w:tab in the same run and each line
// break ends the paragraph: the next lines get paragraphs of their own with the same
// paragraph and run formatting, the rest of the paragraph following the last line.
void ExpandBreaks(xml_node t)
{
    // A text without tabs or line breaks returns at once and leaves the node as it is.
    QString text = NodeText(t);
    if (!text.contains(QLatin1Char('\t')) && !text.contains(QLatin1Char('\n')) && !text.contains(QLatin1Char('\r')))
        return;
    // CRLF is folded first, so "a\r\nb" gives two lines and not three with an empty one between.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    // Empty lines are kept: "a\n\nb" gives three lines, the middle one becoming an empty
    // paragraph.
    const QStringList lines = text.split(QLatin1Char('\n'));
    xml_node run = t.parent();

    // Writes one line into `run` after `after` (or replacing `t` for the first line).
    auto writeLine = [](xml_node r, xml_node at, const QString& line) -> xml_node {
        // Writes one line after `at`, or appends to the end of the run when `at` is null. For
        // example, "x\ty" becomes w:t "x", w:tab, w:t "y"; the lambda returns the last node it
        // wrote.
        const QStringList pieces = line.split(QLatin1Char('\t'));
        xml_node last = at;
        for (int i = 0; i < pieces.size(); ++i) {
            if (i > 0)
                last = r.insert_child_after("w:tab", last);
            xml_node nt = last ? r.insert_child_after("w:t", last) : r.append_child("w:t");
            SetNodeText(nt, pieces.at(i));
            last = nt;
        }
        return last;
    };

    // The neighbours are taken before t is removed; tail is the first of the run's nodes after the
    // text, and those nodes later move to the run of the last line.
    xml_node prev = t.previous_sibling();
    xml_node tail = t.next_sibling();
    run.remove_child(t);
    xml_node last = prev ? writeLine(run, prev, lines.first()) : xml_node();
    // With no previous sibling, the first line must go to the front of the run, but behind w:rPr
    // if present, because run properties have to stay first.
    if (!prev) {
        // The text was the run's first child after its properties.
        xml_node rPr = run.child("w:rPr");
        if (rPr) {
            last = writeLine(run, rPr, lines.first());
        } else {
            // A temporary empty w:t anchors the insertion at the front of a run without
            // properties, and it is removed again once the line follows it.
            xml_node first = run.prepend_child("w:t");
            SetNodeText(first, QString());
            last = writeLine(run, first, lines.first());
            run.remove_child(first);
        }
    }
    // A single line only needed its tabs expanded inside the run.
    if (lines.size() == 1)
        return;

    // Without an enclosing paragraph, the extra lines have nowhere to go and stay dropped from the
    // run.
    xml_node paragraph = AncestorParagraph(run);
    if (!paragraph)
        return;
    // The direct child of the paragraph that holds the run (the run itself, or a hyperlink).
    xml_node holder = run;
    // Climbs from the run up to the direct child of the paragraph, so that its following siblings
    // can be moved as a block.
    while (holder.parent() != paragraph)
        holder = holder.parent();

    xml_node currentParagraph = paragraph;
    xml_node newRun;
    for (int i = 1; i < lines.size(); ++i) {
        // Each new paragraph is inserted after the previous one, which keeps the lines in order.
        // Each one gets a copy of the original paragraph properties and, in a fresh run, of the
        // original run properties.
        xml_node np = paragraph.parent().insert_child_after("w:p", currentParagraph);
        if (xml_node pPr = paragraph.child("w:pPr"))
            np.append_copy(pPr);
        newRun = np.append_child("w:r");
        if (xml_node rPr = run.child("w:rPr"))
            newRun.append_copy(rPr);
        writeLine(newRun, xml_node(), lines.at(i));
        currentParagraph = np;
    }
    // What followed the text in its run, and in its paragraph, goes after the last line.
    for (xml_node n = tail; n;) {
        xml_node next = n.next_sibling();
        newRun.append_move(n);
        n = next;
    }
    // Example: a paragraph "x{v}y" with the value "A\nB" ends up as paragraph "xA" followed by
    // paragraph "B" plus the run holding "y".
    for (xml_node n = holder.next_sibling(); n;) {
        xml_node next = n.next_sibling();
        currentParagraph.append_move(n);
        n = next;
    }
}

struct TagHit {
    QString tag;
    // Offset of the tag's opening brace in the joined text of the paragraph's segments.
    int start;
};

QList<TagHit> FindTags(const std::vector<Segment>& segs, QString* joinedOut = nullptr)
{
    // The tag positions index this concatenation; the optional joinedOut receives the same string.
    QString joined;
    for (const Segment& s : segs)
        joined += s.text;
    if (joinedOut)
        *joinedOut = joined;
    QList<TagHit> hits;
    auto it = TagPattern().globalMatch(joined);
    while (it.hasNext()) {
        const auto m = it.next();
        hits.append({m.captured(), int(m.capturedStart())});
    }
    return hits;
}

// Replaces the tags of one paragraph; returns the w:t nodes that received a value.
void ReplaceInParagraph(xml_node p, const QMap<QString, QString>& values, TagReport& report,
                        std::vector<xml_node>& changed)
{
    // Replacements are first made in the segments' text copies and written to the nodes only at
    // the end, once every hit has been handled.
    std::vector<Segment> segs;
    CollectSegments(p, segs);
    if (segs.empty())
        return;
    const QList<TagHit> hits = FindTags(segs);
    if (hits.isEmpty())
        return;
    // starts[i] is where segment i begins in the joined text; segments "Hello {Na" and "me}!" get
    // starts 0 and 9.
    std::vector<int> starts;
    int at = 0;
    for (const Segment& s : segs) {
        starts.push_back(at);
        at += int(s.text.size());
    }
    // Returns the last segment whose start is at or before pos; an empty segment shares its start
    // with the next one, so the later segment wins. With starts 0 and 9, pos 11 gives 1.
    auto segmentAt = [&](int pos) {
        int i = 0;
        while (i + 1 < int(segs.size()) && starts[i + 1] <= pos)
            ++i;
        return i;
    };
    std::vector<bool> touched(segs.size(), false);
    // Hits are handled from last to first, so that a value of a different length never shifts the
    // text that earlier hits still point into; starts is not updated and does not need to be.
    for (qsizetype h = hits.size() - 1; h >= 0; --h) {
        const TagHit& hit = hits.at(h);
        const auto found = values.constFind(hit.tag);
        // A tag without a value is left in the text and listed once in report.unknown.
        if (found == values.constEnd()) {
            if (!report.unknown.contains(hit.tag))
                report.unknown.append(hit.tag);
            continue;
        }
        if (!report.filled.contains(hit.tag))
            report.filled.append(hit.tag);
        // Characters that XML cannot hold are dropped from the value, while tabs and line breaks
        // stay for ExpandBreaks.
        const QString value = XmlSafeText(*found);
        // Example: "{Name}" at 6 in "Hello {Na"+"me}!" gives end 12, first 0, last 1, offFirst 6
        // and offLast 3, so the segments become "Hello "+value and "!".
        const int end = hit.start + int(hit.tag.size());
        const int first = segmentAt(hit.start);
        const int last = segmentAt(end - 1);
        const int offFirst = hit.start - starts[first];
        const int offLast = end - starts[last];
        if (first == last) {
            segs[first].text = segs[first].text.left(offFirst) + value + segs[first].text.mid(offLast);
        } else {
            // For a tag split over several segments, the whole value goes into the first segment,
            // the middle ones are emptied and the last one keeps only the text after the brace.
            segs[first].text = segs[first].text.left(offFirst) + value;
            for (int i = first + 1; i < last; ++i) {
                segs[i].text.clear();
                touched[i] = true;
            }
            segs[last].text = segs[last].text.mid(offLast);
            touched[last] = true;
        }
        touched[first] = true;
    }
    for (size_t i = 0; i < segs.size(); ++i) {
        // Only touched w:t nodes are rewritten. Placeholders cannot be touched, because no tag
        // spans them.
        if (!touched[i] || !segs[i].editable)
            continue;
        SetNodeText(segs[i].node, segs[i].text);
        // The caller expands breaks in these nodes only after every paragraph of the part has been
        // scanned, so the tree is not restructured while the scan is going on.
        changed.push_back(segs[i].node);
    }
}

QString ParagraphText(xml_node p)
{
    std::vector<Segment> segs;
    CollectSegments(p, segs);
    QString text;
    for (const Segment& s : segs) {
        if (s.editable)
            text += s.text;
        else
            text += Named(s.node, "w:tab") ? QStringLiteral("\t") : QStringLiteral("\n");
    }
    return text;
}

// A snapshot of the matching children, which lets callers remove nodes while they go through the
// list.
std::vector<xml_node> Children(xml_node parent, const char* name)
{
    std::vector<xml_node> out;
    for (xml_node c : parent.children(name))
        out.push_back(c);
    return out;
}

QString CellText(xml_node tc)
{
    // Only the direct paragraphs of the cell are read, joined with newlines; an empty cell gives
    // "".
    QStringList parts;
    for (xml_node p : tc.children("w:p"))
        parts.append(ParagraphText(p));
    return parts.join(QLatin1Char('\n'));
}

// Searches depth first for the first w:r that has its own w:rPr. It skips runs without properties
// and does not descend into w:pPr, whose w:rPr formats the paragraph mark and not a run.
xml_node FirstFormattedRun(xml_node parent)
{
    for (xml_node c : parent.children()) {
        if (Named(c, "w:r")) {
            if (c.child("w:rPr"))
                return c;
        } else if (c.first_child() && !Named(c, "w:pPr")) {
            if (xml_node r = FirstFormattedRun(c))
                return r;
        }
    }
    return {};
}

// Inserts `child` named `name` into `parent` before the first of `before` present, else at the end.
xml_node InsertOrdered(xml_node parent, const char* name, std::initializer_list<const char*> before)
{
    // Run and paragraph properties are ordered sequences, so `before` lists the elements that must
    // follow the new one.
    for (xml_node c : parent.children()) {
        for (const char* b : before) {
            if (Named(c, b))
                return parent.insert_child_before(name, c);
        }
    }
    return parent.append_child(name);
}

xml_node Ensure(xml_node parent, const char* name, std::initializer_list<const char*> before)
{
    // Reuses an existing child of that name, so calling this repeatedly never creates a duplicate.
    xml_node n = parent.child(name);
    return n ? n : InsertOrdered(parent, name, before);
}

const std::initializer_list<const char*> AfterRunFonts = {
    "w:b", "w:bCs", "w:i", "w:iCs", "w:caps", "w:smallCaps", "w:strike", "w:dstrike", "w:outline", "w:shadow",
    "w:emboss", "w:imprint", "w:noProof", "w:snapToGrid", "w:vanish", "w:webHidden", "w:color", "w:spacing",
    "w:w", "w:kern", "w:position", "w:sz", "w:szCs", "w:highlight", "w:u", "w:effect", "w:bdr", "w:shd",
    "w:fitText", "w:vertAlign", "w:rtl", "w:cs", "w:em", "w:lang", "w:eastAsianLayout", "w:specVanish", "w:oMath"};
// Both w:b and w:bCs are placed before these elements, and neither is in the list: w:b lands
// before w:i, then w:bCs before w:i, which gives the order b, bCs, i.
const std::initializer_list<const char*> AfterBold = {
    "w:i", "w:iCs", "w:caps", "w:smallCaps", "w:strike", "w:dstrike", "w:outline", "w:shadow", "w:emboss",
    "w:imprint", "w:noProof", "w:snapToGrid", "w:vanish", "w:webHidden", "w:color", "w:spacing", "w:w",
    "w:kern", "w:position", "w:sz", "w:szCs", "w:highlight", "w:u", "w:effect", "w:bdr", "w:shd", "w:fitText",
    "w:vertAlign", "w:rtl", "w:cs", "w:em", "w:lang", "w:eastAsianLayout", "w:specVanish", "w:oMath"};
// w:sz is placed before these elements, and w:szCs is then put right after w:sz.
const std::initializer_list<const char*> AfterSize = {
    "w:highlight", "w:u", "w:effect", "w:bdr", "w:shd", "w:fitText", "w:vertAlign", "w:rtl", "w:cs", "w:em",
    "w:lang", "w:eastAsianLayout", "w:specVanish", "w:oMath"};

void ApplyFont(xml_node rPr, const DocxFont& font)
{
    // An empty name, a negative bold value and a size of zero or less each leave that property
    // unchanged.
    if (!font.name.isEmpty()) {
        xml_node f = rPr.child("w:rFonts");
        if (!f)
            f = rPr.child("w:rStyle") ? rPr.insert_child_after("w:rFonts", rPr.child("w:rStyle"))
                                      : rPr.prepend_child("w:rFonts");
        const QByteArray name = font.name.toUtf8();
        for (const char* a : {"w:ascii", "w:hAnsi", "w:cs", "w:eastAsia"}) {
            if (!f.attribute(a))
                f.append_attribute(a);
            f.attribute(a).set_value(name.constData());
        }
    }
    if (font.bold >= 0) {
        for (const char* name : {"w:b", "w:bCs"}) {
            xml_node b = Ensure(rPr, name, name[3] == 0 ? AfterBold : AfterBold);
            if (!b.attribute("w:val"))
                b.append_attribute("w:val");
            // An explicit "0" is written rather than removing the element, so a bold inherited
            // from a style is switched off too.
            b.attribute("w:val").set_value(font.bold ? "1" : "0");
        }
    }
    if (font.size > 0) {
        // The size element holds half points, rounded to the nearest one: 11 pt gives "22" and
        // 10.5 pt gives "21".
        const std::string half = std::to_string(int(font.size * 2 + 0.5));
        xml_node sz = Ensure(rPr, "w:sz", AfterSize);
        xml_node szCs = rPr.child("w:szCs") ? rPr.child("w:szCs") : rPr.insert_child_after("w:szCs", sz);
        for (xml_node n : {sz, szCs}) {
            if (!n.attribute("w:val"))
                n.append_attribute("w:val");
            n.attribute("w:val").set_value(half.c_str());
        }
    }
}

QByteArray ReadEntry(zip_t* za, zip_uint64_t index, bool& ok)
{
    // ok becomes true only when the entry's declared size was read in full; a short read returns
    // the partial data with ok false.
    ok = false;
    zip_stat_t st;
    zip_stat_init(&st);
    if (zip_stat_index(za, index, 0, &st) != 0 || !(st.valid & ZIP_STAT_SIZE))
        return {};
    zip_file_t* f = zip_fopen_index(za, index, 0);
    if (!f)
        return {};
    QByteArray data;
    data.resize(qsizetype(st.size));
    zip_uint64_t total = 0;
    while (total < st.size) {
        const zip_int64_t n = zip_fread(f, data.data() + total, st.size - total);
        if (n <= 0)
            break;
        total += zip_uint64_t(n);
    }
    zip_fclose(f);
    ok = total == st.size;
    return data;
}

} // namespace

QString XmlSafeText(const QString& text)
{
    // Keeps what XML 1.0 text allows: paired surrogates stay, lone surrogates go, and so do
    // controls below 0x20 other than tab, LF and CR, and U+FFFE and U+FFFF. For example, "a\x01b"
    // becomes "ab".
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        const char16_t u = c.unicode();
        if (c.isHighSurrogate()) {
            if (i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
                out += c;
                out += text.at(++i);
            }
            continue;
        }
        if (c.isLowSurrogate())
            continue;
        if (u < 0x20 && u != 0x09 && u != 0x0A && u != 0x0D)
            continue;
        if (u == 0xFFFE || u == 0xFFFF)
            continue;
        out += c;
    }
    return out;
}

DocxDocument::DocxDocument() = default;
DocxDocument::DocxDocument(DocxDocument&&) noexcept = default;
DocxDocument& DocxDocument::operator=(DocxDocument&&) noexcept = default;
DocxDocument::~DocxDocument() = default;

DocxDocument DocxDocument::open(const QString& path)
{
    QFile file(path);
    // A missing path, a directory or an unreadable file all raise TemplateMissing.
    if (!QFileInfo(path).isFile() || !file.open(QIODevice::ReadOnly))
        throw DocxError(DocTexts::TemplateMissing.arg(path));
    return fromBytes(file.readAll(), path);
}

DocxDocument DocxDocument::fromBytes(const QByteArray& bytes, const QString& nameForMessages)
{
    DocxDocument doc;
    doc.name_ = nameForMessages;
    // Built once and thrown on each failure below, so every corruption case gives the same message
    // naming the source.
    const DocxError corrupt(DocTexts::TemplateCorrupt.arg(nameForMessages));
    zip_error_t error;
    zip_error_init(&error);
    // The buffer source does not take ownership (freep is 0), so `bytes` must stay alive until the
    // archive is discarded, which happens before this function returns.
    zip_source_t* src = zip_source_buffer_create(bytes.constData(), zip_uint64_t(bytes.size()), 0, &error);
    if (!src)
        throw corrupt;
    // Read-only with a consistency check, so a damaged archive fails here rather than on a later
    // read.
    zip_t* za = zip_open_from_source(src, ZIP_RDONLY | ZIP_CHECKCONS, &error);
    zip_error_fini(&error);
    if (!za) {
        // libzip leaves the source with the caller when opening fails, so it is freed here.
        zip_source_free(src);
        throw corrupt;
    }
    const zip_int64_t count = zip_get_num_entries(za, 0);
    for (zip_int64_t i = 0; i < count; ++i) {
        const char* name = zip_get_name(za, zip_uint64_t(i), ZIP_FL_ENC_GUESS);
        bool ok = false;
        // An entry without a name, or one that cannot be read in full, makes the whole package
        // corrupt.
        QByteArray data = name ? ReadEntry(za, zip_uint64_t(i), ok) : QByteArray();
        if (!ok) {
            zip_discard(za);
            throw corrupt;
        }
        const QString entry = QString::fromUtf8(name);
        // order_ keeps the archive order, which save() reproduces; raw_ holds the bytes by name.
        doc.order_.append(entry);
        doc.raw_.insert(entry, data);
    }
    zip_discard(za);
    // part() also throws when the body XML does not parse.
    if (!doc.raw_.contains(DocumentPart) || !doc.part(DocumentPart))
        throw corrupt;
    // nextPicture_ advances once per existing word/media/image entry, so that added pictures
    // continue the numbering.
    for (const QString& entry : std::as_const(doc.order_)) {
        if (entry.startsWith(QStringLiteral("word/media/image")))
            ++doc.nextPicture_;
    }
    return doc;
}

DocxDocument::Part* DocxDocument::part(const QString& name) const
{
    // The cache is filled lazily; a Part is kept by shared pointer, so the returned pointer stays
    // valid when more parts are inserted.
    if (auto it = parsed_.find(name); it != parsed_.end())
        return it->get();
    const auto raw = raw_.constFind(name);
    // An unknown name gives nullptr rather than an error; callers such as addMedia test for that.
    if (raw == raw_.constEnd())
        return nullptr;
    auto p = std::make_shared<Part>();
    // parse_ws_pcdata keeps whitespace-only text, such as a w:t holding one space, and
    // parse_declaration keeps the XML declaration so that save writes it back.
    const auto result = p->xml.load_buffer(raw->constData(), size_t(raw->size()),
                                           pugi::parse_default | pugi::parse_declaration | pugi::parse_ws_pcdata,
                                           pugi::encoding_utf8);
    if (!result)
        throw DocxError(DocTexts::TemplateCorrupt.arg(name_));
    parsed_.insert(name, p);
    return p.get();
}

namespace {
bool IsTextPart(const QString& name)
{
    // Matches word/document.xml and numbered or unnumbered header and footer parts, such as
    // word/header1.xml; other parts are never scanned for tags.
    static const QRegularExpression re(QStringLiteral("^word/(document|header\\d*|footer\\d*)\\.xml$"));
    return re.match(name).hasMatch();
}
} // namespace

TagReport DocxDocument::replaceTags(const QMap<QString, QString>& values)
{
    TagReport report;
    // One report is filled across all text parts in package order, and each tag is listed once per
    // list.
    for (const QString& name : std::as_const(order_)) {
        if (!IsTextPart(name))
            continue;
        Part* p = part(name);
        std::vector<xml_node> changed;
        for (const pugi::xpath_node& xp : p->xml.select_nodes("//w:p"))
            ReplaceInParagraph(xp.node(), values, report, changed);
        for (xml_node t : changed) {
            // A node that is no longer attached to the tree is skipped.
            if (t.parent())
                ExpandBreaks(t);
        }
        // Only a part where some text was written is marked for re-serialization.
        if (!changed.empty())
            p->dirty = true;
    }
    return report;
}

QStringList DocxDocument::tags() const
{
    // Collects the distinct tags in the order they first appear, whether or not a value exists for
    // them; nothing is changed.
    QStringList out;
    for (const QString& name : order_) {
        if (!IsTextPart(name))
            continue;
        for (const pugi::xpath_node& xp : part(name)->xml.select_nodes("//w:p")) {
            std::vector<Segment> segs;
            CollectSegments(xp.node(), segs);
            for (const TagHit& h : FindTags(segs)) {
                if (!out.contains(h.tag))
                    out.append(h.tag);
            }
        }
    }
    return out;
}

int DocxDocument::tableCount() const
{
    // Counts every w:tbl in the body part in document order, nested tables included.
    return int(part(DocumentPart)->xml.select_nodes("//w:tbl").size());
}

DocxTable DocxDocument::table(int n)
{
    const auto tables = part(DocumentPart)->xml.select_nodes("//w:tbl");
    // n is 1-based and uses the same order as tableCount; anything outside 1..count throws
    // TemplateNoTable.
    if (n < 1 || size_t(n) > tables.size())
        throw DocxError(DocTexts::TemplateNoTable.arg(name_).arg(n));
    return DocxTable(this, tables[size_t(n - 1)].node().internal_object());
}

QStringList DocxDocument::bodyLines() const
{
    QStringList lines;
    xml_node body = part(DocumentPart)->xml.child("w:document").child("w:body");
    // Only the direct children of w:body are listed. Tables are numbered among the top-level
    // tables and, like their rows and cells, start at 1, so a line reads "[t1 r2 c3] cell text".
    int tableNo = 0;
    for (xml_node n : body.children()) {
        if (Named(n, "w:p")) {
            lines.append(ParagraphText(n));
        } else if (Named(n, "w:tbl")) {
            ++tableNo;
            int r = 0;
            for (xml_node tr : n.children("w:tr")) {
                ++r;
                int c = 0;
                for (xml_node tc : tr.children("w:tc")) {
                    ++c;
                    lines.append(QStringLiteral("[t%1 r%2 c%3] %4").arg(tableNo).arg(r).arg(c).arg(CellText(tc)));
                }
            }
        }
    }
    return lines;
}

QString DocxDocument::addMedia(const QByteArray& data, const QString& extension)
{
    // The file name comes from the running counter: with nextPicture_ at 3 and "png" it is
    // image3.png. It is written after the existing entries on save.
    const QString file = QStringLiteral("image%1.%2").arg(nextPicture_++).arg(extension);
    added_.append({QStringLiteral("word/media/") + file, data});

    const QString relsName = QStringLiteral("word/_rels/document.xml.rels");
    // A package without document relationships gets an empty Relationships part, which is also
    // added to order_ so that save writes it.
    if (!raw_.contains(relsName)) {
        raw_.insert(relsName, QByteArrayLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>"
                                                "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\"/>"));
        order_.append(relsName);
    }
    Part* rels = part(relsName);
    xml_node root = rels->xml.child("Relationships");
    // The new id is one past the highest numeric rId: rId1 and rId7 give rId8. An id that does not
    // start with "rId" is ignored, and one with a non-numeric tail counts as 0.
    int max = 0;
    for (xml_node r : root.children("Relationship")) {
        const QString id = QString::fromUtf8(r.attribute("Id").value());
        if (id.startsWith(QStringLiteral("rId")))
            max = std::max(max, id.mid(3).toInt());
    }
    const QString rid = QStringLiteral("rId%1").arg(max + 1);
    xml_node rel = root.append_child("Relationship");
    rel.append_attribute("Id") = rid.toUtf8().constData();
    rel.append_attribute("Type") = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/image";
    rel.append_attribute("Target") = (QStringLiteral("media/") + file).toUtf8().constData();
    rels->dirty = true;

    Part* types = part(QStringLiteral("[Content_Types].xml"));
    if (types) {
        xml_node troot = types->xml.child("Types");
        bool known = false;
        // The extension is compared without regard to case; a missing Default entry is added with
        // image/png for "png" and image/jpeg for any other extension.
        for (xml_node d : troot.children("Default")) {
            if (QString::fromUtf8(d.attribute("Extension").value()).compare(extension, Qt::CaseInsensitive) == 0)
                known = true;
        }
        if (!known) {
            xml_node d = troot.prepend_child("Default");
            d.append_attribute("Extension") = extension.toUtf8().constData();
            d.append_attribute("ContentType") = extension == QStringLiteral("png") ? "image/png" : "image/jpeg";
            types->dirty = true;
        }
    }
    // Marks the body dirty, since the caller is about to reference the returned id from it.
    part(DocumentPart)->dirty = true;
    return rid;
}

QByteArray DocxDocument::save() const
{
    zip_error_t error;
    zip_error_init(&error);
    // The new archive is written into an in-memory buffer source, which is read back after
    // closing.
    zip_source_t* src = zip_source_buffer_create(nullptr, 0, 0, &error);
    if (!src)
        throw DocxError(DocTexts::CannotWrite.arg(name_));
    zip_t* za = zip_open_from_source(src, ZIP_TRUNCATE, &error);
    zip_error_fini(&error);
    if (!za) {
        zip_source_free(src);
        throw DocxError(DocTexts::CannotWrite.arg(name_));
    }
    // The extra reference keeps the source alive after zip_close, so that the written bytes can be
    // read from it.
    zip_source_keep(src);
    std::vector<QByteArray> keep;
    // zip_source_buffer does not copy, so each entry's data is held in `keep` until zip_close has
    // written it. ZIP_FL_OVERWRITE lets a later entry of the same name replace an earlier one.
    auto add = [&](const QString& name, const QByteArray& data) {
        keep.push_back(data);
        zip_source_t* s = zip_source_buffer(za, keep.back().constData(), zip_uint64_t(keep.back().size()), 0);
        if (!s || zip_file_add(za, name.toUtf8().constData(), s, ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE) < 0) {
            if (s)
                zip_source_free(s);
            return false;
        }
        return true;
    };
    keep.reserve(size_t(order_.size() + added_.size()));
    bool ok = true;
    // Entries go out in the original order, followed by the added media. A dirty parsed part is
    // serialized unindented; every other entry is written from its original bytes.
    for (const QString& name : order_) {
        const auto p = parsed_.constFind(name);
        if (p != parsed_.constEnd() && (*p)->dirty) {
            std::ostringstream out;
            (*p)->xml.save(out, "", pugi::format_raw, pugi::encoding_utf8);
            // Once one add has failed, the short-circuit skips all the remaining adds.
            ok = ok && add(name, QByteArray::fromStdString(out.str()));
        } else {
            ok = ok && add(name, raw_.value(name));
        }
    }
    for (const auto& media : added_)
        ok = ok && add(media.first, media.second);
    // If an add fails or zip_close does not succeed, the archive is discarded, the source freed
    // and CannotWrite thrown.
    if (!ok || zip_close(za) != 0) {
        if (ok)
            zip_discard(za);
        else
            zip_discard(za);
        zip_source_free(src);
        throw DocxError(DocTexts::CannotWrite.arg(name_));
    }
    QByteArray bytes;
    // The finished archive is read back by seeking to the end for its size; a failed or short read
    // leaves `bytes` empty, which also raises CannotWrite.
    if (zip_source_open(src) == 0) {
        zip_source_seek(src, 0, SEEK_END);
        const zip_int64_t size = zip_source_tell(src);
        zip_source_seek(src, 0, SEEK_SET);
        bytes.resize(qsizetype(size));
        zip_int64_t got = size > 0 ? zip_source_read(src, bytes.data(), zip_uint64_t(size)) : 0;
        zip_source_close(src);
        if (got != size)
            bytes.clear();
    }
    zip_source_free(src);
    if (bytes.isEmpty())
        throw DocxError(DocTexts::CannotWrite.arg(name_));
    return bytes;
}

// --- tables ---

namespace {
// Rebuilds a pugixml handle from the raw node pointer that DocxTable stores.
xml_node Node(void* p) { return xml_node(static_cast<pugi::xml_node_struct*>(p)); }
} // namespace

void* DocxTable::rowNode(int row) const
{
    // The table's rows are cached in the document, keyed by the table node, until a row insertion
    // or removal clears the cache.
    auto found = doc_->rows_.find(node_);
    if (found == doc_->rows_.end()) {
        std::vector<void*> rows;
        for (xml_node tr : Node(node_).children("w:tr"))
            rows.push_back(tr.internal_object());
        found = doc_->rows_.emplace(node_, std::move(rows)).first;
    }
    const std::vector<void*>& rows = found->second;
    // Rows are 1-based; a number outside the table throws TemplateShortTable.
    if (row < 1 || size_t(row) > rows.size())
        throw DocxError(DocTexts::TemplateShortTable.arg(doc_->name_).arg("?").arg(row));
    return rows[size_t(row - 1)];
}

void* DocxTable::cellNode(int row, int column) const
{
    // Columns count the physical w:tc elements of the row, not grid columns: after merge(1, 2, 3),
    // column 3 is the former fourth cell.
    const auto cells = Children(Node(rowNode(row)), "w:tc");
    if (column < 1 || size_t(column) > cells.size())
        throw DocxError(DocTexts::TemplateShortTable.arg(doc_->name_).arg("?").arg(row));
    return cells[size_t(column - 1)].internal_object();
}

int DocxTable::rowCount() const
{
    auto found = doc_->rows_.find(node_);
    // Reads the cached row list when one exists, otherwise counts the w:tr children directly.
    return found != doc_->rows_.end() ? int(found->second.size()) : int(Children(Node(node_), "w:tr").size());
}

int DocxTable::cellCount(int row) const { return int(Children(Node(rowNode(row)), "w:tc").size()); }

QString DocxTable::cellText(int row, int column) const { return CellText(Node(cellNode(row, column))); }

void DocxTable::setCell(int row, int column, const QString& text)
{
    // The first paragraph and its properties are kept, and every other paragraph in the cell is
    // removed.
    xml_node tc = Node(cellNode(row, column));
    auto paragraphs = Children(tc, "w:p");
    xml_node p = paragraphs.empty() ? tc.append_child("w:p") : paragraphs.front();
    for (size_t i = 1; i < paragraphs.size(); ++i)
        tc.remove_child(paragraphs[i]);
    // The first run's formatting, or the paragraph mark's when the cell is empty.
    pugi::xml_document props;
    // The formatting is copied into a separate document first, because the paragraph's runs are
    // removed below. A paragraph-mark format loses its tracked-change markers, which do not belong
    // on a run.
    xml_node firstRun = FirstFormattedRun(p);
    if (firstRun)
        props.append_copy(firstRun.child("w:rPr"));
    else if (xml_node mark = p.child("w:pPr").child("w:rPr")) {
        xml_node rPr = props.append_copy(mark);
        for (const char* tracked : {"w:ins", "w:del", "w:moveFrom", "w:moveTo", "w:rPrChange"})
            rPr.remove_child(tracked);
    }
    // Everything but w:pPr is removed, including runs, hyperlinks and bookmarks.
    for (xml_node c = p.first_child(); c;) {
        xml_node next = c.next_sibling();
        if (!Named(c, "w:pPr"))
            p.remove_child(c);
        c = next;
    }
    xml_node r = p.append_child("w:r");
    if (props.first_child())
        r.append_copy(props.first_child());
    xml_node t = r.append_child("w:t");
    SetNodeText(t, XmlSafeText(text));
    // Text "a\nb" ends up as two paragraphs in the cell, each with the same formatting.
    ExpandBreaks(t);
    doc_->part(DocumentPart)->dirty = true;
}

void DocxTable::repeatRows(int first, int band, int times)
{
    // A band or count of zero or less does nothing.
    if (times <= 0 || band <= 0)
        return;
    std::vector<xml_node> rows;
    // The band rows are resolved before any insertion, while the row cache still matches the
    // table.
    for (int i = 0; i < band; ++i)
        rows.push_back(Node(rowNode(first + i)));
    xml_node tbl = Node(node_);
    xml_node after = rows.back();
    // Each pass appends a copy of the whole band after the last inserted row. With first 2, band 2
    // and times 3, six rows follow row 3, in the order 2, 3, 2, 3, 2, 3.
    for (int k = 0; k < times; ++k) {
        for (xml_node r : rows)
            after = tbl.insert_copy_after(r, after);
    }
    // The rows have changed, so the cache is cleared for every table.
    doc_->rows_.clear();
    doc_->part(DocumentPart)->dirty = true;
}

void DocxTable::removeRow(int row)
{
    // Row numbers after the removed row shift down by one.
    Node(node_).remove_child(Node(rowNode(row)));
    doc_->rows_.clear();
    doc_->part(DocumentPart)->dirty = true;
}

void DocxTable::merge(int row, int first, int last)
{
    // A range that does not extend past the first cell is left unchanged.
    if (last <= first)
        return;
    xml_node target = Node(cellNode(row, first));
    std::vector<xml_node> others;
    // All cells are resolved before any is removed, because removing cells would shift the column
    // numbers.
    for (int c = first + 1; c <= last; ++c)
        others.push_back(Node(cellNode(row, c)));
    // A missing or invalid w:gridSpan counts as 1, and any value below 1 is raised to 1.
    auto span = [](xml_node tc) { return std::max(1, tc.child("w:tcPr").child("w:gridSpan").attribute("w:val").as_int(1)); };
    // The spans add up: cells with spans 1, 2 and 1 give a gridSpan of 4.
    int total = span(target);
    for (xml_node tc : others) {
        total += span(tc);
        // The paragraphs of a non-empty merged cell are appended to the first cell, while empty
        // cells add nothing.
        if (!CellText(tc).isEmpty()) {
            for (xml_node p : tc.children("w:p"))
                target.append_copy(p);
        }
        tc.parent().remove_child(tc);
    }
    xml_node tcPr = target.child("w:tcPr") ? target.child("w:tcPr") : target.prepend_child("w:tcPr");
    xml_node gs = tcPr.child("w:gridSpan");
    // A new gridSpan goes after w:tcW, else after w:cnfStyle, else first, which keeps the order of
    // the cell properties.
    if (!gs)
        gs = tcPr.child("w:tcW") ? tcPr.insert_child_after("w:gridSpan", tcPr.child("w:tcW"))
                                 : (tcPr.child("w:cnfStyle") ? tcPr.insert_child_after("w:gridSpan", tcPr.child("w:cnfStyle"))
                                                              : tcPr.prepend_child("w:gridSpan"));
    if (!gs.attribute("w:val"))
        gs.append_attribute("w:val");
    gs.attribute("w:val").set_value(total);
    // The fixed width of the first cell is switched to auto so that it can cover the joined grid
    // columns.
    if (xml_node w = tcPr.child("w:tcW"))
        w.attribute("w:type").set_value("auto"), w.attribute("w:w").set_value("0");
    doc_->part(DocumentPart)->dirty = true;
}

void DocxTable::setFont(int row, int column, const DocxFont& font)
{
    xml_node tc = Node(cellNode(row, column));
    for (xml_node p : tc.children("w:p")) {
        // Alignment is written into w:jc as given, in the cell's paragraphs, and the font goes to
        // each paragraph mark as well as to every run.
        xml_node pPr = p.child("w:pPr") ? p.child("w:pPr") : p.prepend_child("w:pPr");
        if (!font.alignment.isEmpty()) {
            xml_node jc = Ensure(pPr, "w:jc", {"w:textDirection", "w:textAlignment", "w:textboxTightWrap",
                                               "w:outlineLvl", "w:divId", "w:cnfStyle", "w:rPr", "w:sectPr", "w:pPrChange"});
            if (!jc.attribute("w:val"))
                jc.append_attribute("w:val");
            jc.attribute("w:val").set_value(font.alignment.toUtf8().constData());
        }
        ApplyFont(Ensure(pPr, "w:rPr", {"w:sectPr", "w:pPrChange"}), font);
        // Every run of the paragraph, also inside hyperlinks and fields (a walk, not an
        // XPath query: a sheet of price tags sets thousands of cells).
        std::vector<xml_node> runs;
        std::vector<xml_node> stack{p};
        while (!stack.empty()) {
            const xml_node n = stack.back();
            stack.pop_back();
            // Children are pushed onto the stack last to first. A run is also pushed, so anything
            // nested inside it is searched too; only property blocks are not entered.
            for (xml_node c = n.last_child(); c; c = c.previous_sibling()) {
                if (Named(c, "w:r"))
                    runs.push_back(c);
                if (c.type() == pugi::node_element && !Named(c, "w:rPr") && !Named(c, "w:pPr"))
                    stack.push_back(c);
            }
        }
        for (xml_node r : runs) {
            // A run without properties gets an empty w:rPr first, so the font can be applied to
            // it.
            xml_node rPr = r.child("w:rPr") ? r.child("w:rPr") : r.prepend_child("w:rPr");
            ApplyFont(rPr, font);
        }
    }
    doc_->part(DocumentPart)->dirty = true;
}

void DocxTable::addPicture(int row, int column, const QString& file, double widthCm)
{
    QFile f(file);
    // A file that cannot be opened raises TemplateMissing with its path.
    if (!f.open(QIODevice::ReadOnly))
        throw DocxError(DocTexts::TemplateMissing.arg(file));
    addPictureData(row, column, f.readAll(), widthCm, file);
}

void DocxTable::addPictureData(int row, int column, const QByteArray& data, double widthCm, const QString& file)
{
    // Size from the picture's own header: PNG IHDR, or a JPEG start-of-frame.
    int w = 0, h = 0;
    QString ext;
    // In a PNG, the IHDR width and height are big-endian at bytes 16 and 20; the size check makes
    // sure that all of them exist.
    if (data.startsWith("\x89PNG") && data.size() > 24) {
        auto be32 = [&](int at) {
            return (uchar(data[at]) << 24) | (uchar(data[at + 1]) << 16) | (uchar(data[at + 2]) << 8) | uchar(data[at + 3]);
        };
        w = int(be32(16));
        h = int(be32(20));
        ext = QStringLiteral("png");
    } else if (data.startsWith("\xFF\xD8")) {
        ext = QStringLiteral("jpeg");
        // Walks JPEG segments by their two-byte lengths until a start-of-frame marker, that is C0
        // to CF except C4, C8 and CC. The frame's height and width follow its length and precision
        // byte. The loop bound keeps bytes i to i+8 in range.
        for (qsizetype i = 2; i + 9 < data.size();) {
            if (uchar(data[i]) != 0xFF) {
                ++i;
                continue;
            }
            const uchar marker = uchar(data[i + 1]);
            const int len = (uchar(data[i + 2]) << 8) | uchar(data[i + 3]);
            if (marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC) {
                h = (uchar(data[i + 5]) << 8) | uchar(data[i + 6]);
                w = (uchar(data[i + 7]) << 8) | uchar(data[i + 8]);
                break;
            }
            i += 2 + len;
        }
    }
    // Data that is neither PNG nor JPEG, or that has a zero dimension, raises TemplateCorrupt
    // naming the file.
    if (w <= 0 || h <= 0)
        throw DocxError(DocTexts::TemplateCorrupt.arg(file));
    // Identical picture data gets one media entry and one relationship id, however many cells show
    // it.
    const QByteArray hash = QCryptographicHash::hash(data, QCryptographicHash::Sha1);
    QString rid = doc_->mediaIds_.value(hash);
    if (rid.isEmpty()) {
        rid = doc_->addMedia(data, ext);
        doc_->mediaIds_.insert(hash, rid);
    }
    // Sizes are in EMU, 360000 per centimetre: 5 cm gives cx 1800000, and an 800×600 picture then
    // gives cy 1350000, keeping its aspect ratio.
    const qint64 cx = qint64(widthCm * 360000.0);
    const qint64 cy = cx * h / w;
    // drawings_ only counts up, so successive pictures get ids 1001, 1002 and so on.
    const int id = 1000 + ++doc_->drawings_; // docPr ids are unique per drawing
    const QString xml = QStringLiteral(
        "<w:r><w:drawing><wp:inline distT=\"0\" distB=\"0\" distL=\"0\" distR=\"0\">"
        "<wp:extent cx=\"%1\" cy=\"%2\"/><wp:docPr id=\"%3\" name=\"Рисунок %3\"/>"
        "<a:graphic xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\">"
        "<a:graphicData uri=\"http://schemas.openxmlformats.org/drawingml/2006/picture\">"
        "<pic:pic xmlns:pic=\"http://schemas.openxmlformats.org/drawingml/2006/picture\">"
        "<pic:nvPicPr><pic:cNvPr id=\"%3\" name=\"image\"/><pic:cNvPicPr/></pic:nvPicPr>"
        "<pic:blipFill><a:blip r:embed=\"%4\"/><a:stretch><a:fillRect/></a:stretch></pic:blipFill>"
        "<pic:spPr><a:xfrm><a:off x=\"0\" y=\"0\"/><a:ext cx=\"%1\" cy=\"%2\"/></a:xfrm>"
        "<a:prstGeom prst=\"rect\"><a:avLst/></a:prstGeom></pic:spPr></pic:pic></a:graphicData></a:graphic>"
        "</wp:inline></w:drawing></w:r>")
                            .arg(cx)
                            .arg(cy)
                            .arg(id)
                            .arg(rid);
    pugi::xml_document frag;
    const QByteArray bytes = xml.toUtf8();
    // The fragment names prefixes declared on the document's root; parsing it alone is fine
    // for pugixml, which does not resolve namespaces.
    frag.load_buffer(bytes.constData(), size_t(bytes.size()));
    xml_node tc = Node(cellNode(row, column));
    xml_node p = tc.child("w:p") ? tc.child("w:p") : tc.append_child("w:p");
    // The drawing run is appended to the end of the cell's first paragraph, after any text already
    // there.
    p.append_copy(frag.first_child());
    // The root must declare the prefixes the drawing uses.
    xml_node root = doc_->part(DocumentPart)->xml.child("w:document");
    const std::pair<const char*, const char*> ns[] = {
        {"xmlns:wp", "http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing"},
        {"xmlns:r", "http://schemas.openxmlformats.org/officeDocument/2006/relationships"}};
    // The prefixes are declared on the document root only when missing, so existing declarations
    // are left as they are.
    for (const auto& [attr, uri] : ns) {
        if (!root.attribute(attr))
            root.append_attribute(attr) = uri;
    }
    doc_->part(DocumentPart)->dirty = true;
}
