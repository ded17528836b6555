/*
 * Turns a received SOAP 1.2 message into values by walking a QXmlStreamReader over the decoded
 * text. decode picks the text encoding. enterBody checks Envelope, an optional Header and Body,
 * and stops on the Body's first child; raiseFault, ReadResponse or ReadRequest then reads that
 * element. ReadValue recurses through registered classes and their fields by kind, so nested
 * objects and arrays share one reader, and each element reader stops on that element's end tag.
 * nextTag is the single step between elements, so the DTD refusal and the parse-error check apply
 * wherever structure is walked. Fault markup is cut from the decoded QString by the reader's
 * character offsets.
 */
#include "SoapReader.h"

#include "SoapFault.h"
#include "SoapNamespaces.h"

#include <QRegularExpression>
#include <QStringDecoder>
#include <QXmlStreamReader>

#include <limits>

namespace {

// Reports the parser's own error text together with the position where it stopped.
[[noreturn]] void raiseXmlError(const QXmlStreamReader& r) {
    throw EZeltError(QStringLiteral("The reply is not a well-formed XML document: %1 (line %2, column %3)")
                         .arg(r.errorString())
                         .arg(r.lineNumber())
                         .arg(r.columnNumber()));
}

// Next start or end element; refuses a DTD and surfaces parse errors.
QXmlStreamReader::TokenType nextTag(QXmlStreamReader& r) {
    // Comments, processing instructions and character data between tags are passed over, so loose
    // text beside elements never reaches a caller.
    while (!r.atEnd()) {
        const QXmlStreamReader::TokenType t = r.readNext();
        // Refused as soon as the token is seen, before any later token is read.
        if (t == QXmlStreamReader::DTD)
            throw EZeltError(
                QStringLiteral("The reply contains a document type declaration (DTD); it was refused."));
        if (t == QXmlStreamReader::StartElement || t == QXmlStreamReader::EndElement)
            return t;
        if (t == QXmlStreamReader::EndDocument)
            return t;
    }
    // atEnd is also true after a parse error, so the error is raised here rather than reported as
    // a normal end of document.
    if (r.hasError())
        raiseXmlError(r);
    return QXmlStreamReader::EndDocument;
}

void check(QXmlStreamReader& r) {
    if (r.hasError())
        raiseXmlError(r);
}

// Skips the rest of the current element.
void skip(QXmlStreamReader& r) {
    // Called with the reader on a start tag, so depth starts at one: each nested start raises it
    // and the matching end lowers it, ending on this element's end tag. Reaching the end of the
    // document first counts as a parse error.
    int depth = 1;
    while (depth > 0) {
        const auto t = nextTag(r);
        if (t == QXmlStreamReader::StartElement)
            ++depth;
        else if (t == QXmlStreamReader::EndElement)
            --depth;
        else
            raiseXmlError(r);
    }
}

// Text content of the current element; child elements are an error.
QString text(QXmlStreamReader& r) {
    QString out;
    // Text split by CDATA sections or entity references is joined into one string. Comments and
    // processing instructions inside the element are dropped.
    while (!r.atEnd()) {
        const auto t = r.readNext();
        if (t == QXmlStreamReader::Characters || t == QXmlStreamReader::EntityReference)
            out += r.text();
        else if (t == QXmlStreamReader::EndElement)
            return out;
        else if (t == QXmlStreamReader::StartElement)
            throw EZeltError(
                QStringLiteral("Unexpected element \"%1\" inside a simple value.").arg(r.name()));
    }
    // Leaving the loop without an end tag means the input ran out or broke.
    raiseXmlError(r);
}

bool isNil(const QXmlStreamReader& r) {
    // Only nil in the XML Schema instance namespace counts, and only in its two true forms;
    // xsi:nil="false" or an unprefixed nil is not nil.
    const auto v = r.attributes().value(SoapNs::XmlSchemaInstance, QStringLiteral("nil"));
    return v == u"true" || v == u"1";
}

template <class T> T parseInt(const QString& s) {
    bool ok = false;
    // Parsed as 64 bits first, then range-checked against T. For qint16, "40000" passes toLongLong
    // but exceeds 32767 and is refused. Surrounding whitespace is allowed; a fraction such as
    // "1.5" fails the parse.
    const qint64 v = s.trimmed().toLongLong(&ok);
    if (!ok || v < std::numeric_limits<T>::min() || v > std::numeric_limits<T>::max())
        throw EZeltError(QStringLiteral("\"%1\" is not a valid integer value for this field.").arg(s));
    return T(v);
}

bool parseBool(const QString& s) {
    const QString t = s.trimmed();
    // Only the four xsd:boolean forms are accepted after trimming. Case matters, so "True" is
    // refused.
    if (t == u"true" || t == u"1")
        return true;
    if (t == u"false" || t == u"0")
        return false;
    throw EZeltError(QStringLiteral("\"%1\" is not a valid boolean value.").arg(s));
}

QString qualified(QStringView ns, QStringView name) {
    // Names in messages use braces around the namespace, e.g. namespace "urn:a" and name "B" give
    // {urn:a}B.
    return QStringLiteral("{%1}%2").arg(ns.toString(), name.toString());
}

// Kinds whose value is the element's text alone.
bool isSimple(TSoapKind kind) {
    switch (kind) {
    case TSoapKind::String:
    case TSoapKind::Int16:
    case TSoapKind::Int32:
    case TSoapKind::Int64:
    case TSoapKind::Double:
    case TSoapKind::Boolean:
        return true;
    default:
        return false;
    }
}

// Covers the kinds isSimple accepts. String falls to the default and keeps its text untrimmed,
// whitespace included.
TSoapValue simpleValue(TSoapKind kind, const QString& t) {
    switch (kind) {
    case TSoapKind::Int16:
        return parseInt<qint16>(t);
    case TSoapKind::Int32:
        return parseInt<qint32>(t);
    case TSoapKind::Int64:
        return parseInt<qint64>(t);
    case TSoapKind::Double:
        return SoapLexical::ParseDouble(t);
    case TSoapKind::Boolean:
        return parseBool(t);
    default:
        return t;
    }
}

// Kinds whose absent or nil value the caller can tell from a real one (empty text, no object).
bool hasEmptyValue(TSoapKind kind) {
    switch (kind) {
    case TSoapKind::Int16:
    case TSoapKind::Int32:
    case TSoapKind::Int64:
    case TSoapKind::Double:
    case TSoapKind::Boolean:
        return false;
    default:
        return true;
    }
}

// Positions the reader on the first element inside Body, checking the envelope on the way.
void enterBody(QXmlStreamReader& r, const QString& doc) {
    // A blank reply gets its own message instead of the parser's end-of-document error.
    if (doc.trimmed().isEmpty())
        throw EZeltError(QStringLiteral("The reply is empty."));
    if (nextTag(r) != QXmlStreamReader::StartElement)
        throw EZeltError(QStringLiteral("The reply is empty."));
    // The root must be Envelope in the SOAP 1.2 namespace. A SOAP 1.1 envelope fails here, and the
    // message names both the expected and the found element.
    if (r.name() != u"Envelope" || r.namespaceUri() != SoapNs::Envelope12)
        throw EZeltError(
            QStringLiteral("The reply is not a SOAP 1.2 message: expected the element %1, found %2.")
                .arg(qualified(SoapNs::Envelope12, u"Envelope"), qualified(r.namespaceUri(), r.name())));
    auto t = nextTag(r);
    // At most one Header is passed over before Body, and its content is never read.
    if (t == QXmlStreamReader::StartElement && r.name() == u"Header" &&
        r.namespaceUri() == SoapNs::Envelope12) {
        skip(r);
        t = nextTag(r);
    }
    if (t != QXmlStreamReader::StartElement || r.name() != u"Body" || r.namespaceUri() != SoapNs::Envelope12)
        throw EZeltError(QStringLiteral("The reply has no SOAP Body."));
    // Leaves the reader on the Body's first child. An empty Body yields its end tag here and is
    // refused.
    if (nextTag(r) != QXmlStreamReader::StartElement)
        throw EZeltError(QStringLiteral("The reply's SOAP Body is empty."));
}

// The rest of the document must be well-formed too: a reply cut short is not a reply.
void finish(QXmlStreamReader& r) {
    // Drains every remaining tag; nextTag itself raises on a parse error or a DTD, and check
    // covers an error set on the last token.
    while (nextTag(r) != QXmlStreamReader::EndDocument) {
    }
    check(r);
}

// Where the start tag just read begins: a start tag holds no "<" of its own.
qsizetype tagStart(const QXmlStreamReader& r, const QString& doc) {
    // characterOffset is just past the start tag's '>', so the backward search from one before it
    // finds the tag's '<'. For "<a><F x='1'>", after reading F the offset is 12; the search from
    // 11 finds index 3.
    return doc.lastIndexOf(u'<', qsizetype(r.characterOffset()) - 1);
}

// The message as text. A QString source makes the reader's offsets indexes into it.
QString decode(const QByteArray& xml) {
    // A byte-order mark in either UTF-16 byte order selects the UTF-16 decoder.
    if (xml.startsWith("\xFF\xFE") || xml.startsWith("\xFE\xFF"))
        return QStringDecoder(QStringDecoder::Utf16).decode(xml);
    static const QRegularExpression decl(
        QStringLiteral(R"(^\s*<\?xml[^>]*encoding\s*=\s*["']([A-Za-z0-9._-]+)["'])"));
    // Only the first 200 bytes are searched, read as Latin-1 so that every byte maps to one
    // character. The declaration must open the document, with only whitespace before it.
    const QRegularExpressionMatch m = decl.match(QString::fromLatin1(xml.left(200)));
    // A declared encoding other than UTF-8 is decoded by its name. A name Qt's decoders do not
    // know is refused rather than read as UTF-8.
    if (m.hasMatch() && m.captured(1).compare(u"utf-8", Qt::CaseInsensitive) != 0) {
        QStringDecoder dec(m.captured(1).toLatin1().constData());
        if (!dec.isValid())
            throw EZeltError(
                QStringLiteral("The reply uses the unsupported encoding \"%1\".").arg(m.captured(1)));
        return dec.decode(xml);
    }
    // With UTF-8 declared or nothing declared, the three-byte UTF-8 mark is cut off before
    // decoding.
    if (xml.startsWith("\xEF\xBB\xBF"))
        return QString::fromUtf8(xml.mid(3));
    return QString::fromUtf8(xml);
}

// Reads the Fault element the reader is on and raises it. Texts of Detail and Fault are taken
// from the message exactly as received.
[[noreturn]] void raiseFault(QXmlStreamReader& r, const QString& doc) {
    // Offset of the Fault's '<', kept so the whole element can serve as the message when neither
    // Reason nor Detail gives one.
    const qsizetype faultStart = tagStart(r, doc);
    const QString& env = SoapNs::Envelope12;
    QString code, reason, lang, node, role, detailXml;
    std::unique_ptr<TRemotable> detailObject;
    const TSoapTypeInfo* detailType = nullptr;
    // Reads Fault's children up to its end tag. Children outside the envelope namespace are
    // skipped whole.
    while (nextTag(r) == QXmlStreamReader::StartElement) {
        if (r.namespaceUri() != env) {
            skip(r);
            continue;
        }
        const QString name = r.name().toString();
        if (name == u"Code") {
            while (nextTag(r) == QXmlStreamReader::StartElement) {
                // Only the first Value inside Code is kept, as trimmed text; a Subcode and any
                // further Value are skipped. The namespace of Value is not compared.
                if (r.name() == u"Value" && code.isEmpty())
                    code = text(r).trimmed();
                else
                    skip(r);
            }
        } else if (name == u"Reason") {
            while (nextTag(r) == QXmlStreamReader::StartElement) {
                // The first Text wins, together with its xml:lang; other translations are skipped.
                if (r.name() == u"Text" && reason.isEmpty()) {
                    lang = r.attributes().value(SoapNs::Xml, QStringLiteral("lang")).toString();
                    reason = text(r);
                } else {
                    skip(r);
                }
            }
        } else if (name == u"Node") {
            node = text(r);
        } else if (name == u"Role") {
            role = text(r);
        } else if (name == u"Detail") {
            // Start of the Detail tag, so detailXml keeps Detail's full markup, children included.
            const qsizetype detailStart = tagStart(r, doc);
            bool first = true;
            while (nextTag(r) == QXmlStreamReader::StartElement) {
                // Only Detail's first child is looked up in the registry, by namespace and local
                // name; every later child is skipped.
                const TSoapTypeInfo* t =
                    first ? RemClassRegistry().Find(r.namespaceUri().toString(), r.name().toString())
                          : nullptr;
                first = false;
                // Only a registered class of the exception category is read as an object. Any
                // other match is skipped like an unknown element.
                if (t && t->Cat == TSoapTypeInfo::Category::Exception) {
                    TSoapValue v = TSoapReader::ReadValue(r, TSoapKind::Object, t->Class);
                    if (auto* obj = std::get_if<std::unique_ptr<TRemotable>>(&v)) {
                        detailObject = std::move(*obj);
                        detailType = t;
                    }
                } else {
                    skip(r);
                }
            }
            // After the children loop the reader is on Detail's end tag, so the cut runs from
            // Detail's '<' to just past that tag.
            detailXml = doc.mid(detailStart, qsizetype(r.characterOffset()) - detailStart);
        } else {
            skip(r);
        }
    }
    check(r);
    const QString faultXml = doc.mid(faultStart, qsizetype(r.characterOffset()) - faultStart);
    // The message falls back from Reason's text, to the Detail markup, to the whole Fault markup.
    const QString message = !reason.isEmpty() ? reason : !detailXml.isEmpty() ? detailXml : faultXml;
    auto fill = [&](ERemotableException& e) {
        e.SetMessage(message);
        e.SetFaultCode(code);
        e.SetFaultNode(node);
        e.SetFaultRole(role);
        e.SetFaultReasonLang(lang);
        e.SetFaultDetail(detailXml);
    };
    // The typed error is raised only when the detail object is an ERemotableException. Otherwise,
    // or if Raise returns, the generic exception below is thrown with the same fields.
    if (detailObject && detailType) {
        if (auto* e = dynamic_cast<ERemotableException*>(detailObject.get())) {
            fill(*e);
            detailType->Raise(*detailObject);
        }
    }
    ERemotableException e;
    fill(e);
    throw e;
}

} // namespace

TSoapValue TSoapReader::ReadValue(QXmlStreamReader& r, TSoapKind kind, std::type_index cls,
                                  const QString& itemName) {
    // Nil is tested first for every kind, so a nil element gives monostate whatever kind was asked
    // for. ReadResponse and the Object case test nil earlier where no empty value is wanted.
    if (isNil(r)) {
        skip(r);
        return std::monostate{};
    }
    if (isSimple(kind))
        return simpleValue(kind, text(r));
    switch (kind) {
    case TSoapKind::None:
        skip(r);
        return std::monostate{};
    case TSoapKind::String:
    case TSoapKind::Int16:
    case TSoapKind::Int32:
    case TSoapKind::Int64:
    case TSoapKind::Double:
    case TSoapKind::Boolean:
        break;
    case TSoapKind::DateTime:
        return std::make_unique<TXSDateTime>(TXSDateTime::FromXS(text(r)));
    case TSoapKind::Decimal:
        return std::make_unique<TXSDecimal>(TXSDecimal::FromXS(text(r)));
    case TSoapKind::Base64: {
        const QString t = text(r);
        // Whitespace around the whole text is trimmed, and any invalid character makes decoding
        // fail instead of being dropped.
        auto decoded =
            QByteArray::fromBase64Encoding(t.toLatin1().trimmed(), QByteArray::AbortOnBase64DecodingErrors);
        if (!decoded)
            throw EZeltError(QStringLiteral("The reply holds invalid base64Binary data."));
        return std::move(*decoded);
    }
    case TSoapKind::StringArray: {
        QStringList out;
        // Each child matching itemName adds one entry, or every child does when itemName is empty.
        // A nil item adds an empty string, so positions still match the message.
        while (nextTag(r) == QXmlStreamReader::StartElement) {
            if (itemName.isEmpty() || r.name() == itemName)
                out.append(isNil(r) ? (skip(r), QString()) : text(r));
            else
                skip(r);
        }
        return out;
    }
    case TSoapKind::ObjectArray: {
        TSoapObjectList out;
        while (nextTag(r) == QXmlStreamReader::StartElement) {
            if (itemName.isEmpty() || r.name() == itemName) {
                // Each item is read as an Object of cls. A nil item gives monostate and is stored
                // as a null pointer, so indexes still match the message.
                TSoapValue item = ReadValue(r, TSoapKind::Object, cls);
                if (auto* p = std::get_if<std::unique_ptr<TRemotable>>(&item))
                    out.push_back(std::move(*p));
                else
                    out.push_back(nullptr);
            } else {
                skip(r);
            }
        }
        return out;
    }
    case TSoapKind::Object: {
        // The class is found by its C++ type, not by the element's name or by any xsi:type in the
        // message.
        const TSoapTypeInfo* type = RemClassRegistry().FindClass(cls);
        if (!type || !type->Create)
            throw EZeltError(QStringLiteral("The reply holds an object of an unregistered class."));
        std::unique_ptr<TRemotable> obj = type->Create();
        while (nextTag(r) == QXmlStreamReader::StartElement) {
            const TSoapField* field = nullptr;
            // Fields match by local name only; the element's namespace is not compared. A repeated
            // element sets its field again, so the last one wins.
            for (const TSoapField& f : *type->Fields)
                if (r.name() == f.Name) {
                    field = &f;
                    break;
                }
            if (!field) {
                skip(r);
                continue;
            }
            if (isNil(r) && !(field->Flags & sfNillable)) {
                // Nil where the contract allows none: no value, so the field stays unspecified
                // rather than holding a made-up zero or no object.
                skip(r);
                continue;
            }
            // Recurses with the field's own kind, class and item name, so nested objects and
            // arrays are read in place.
            field->Set(*obj, ReadValue(r, field->Kind, field->Class, field->ItemName));
        }
        return obj;
    }
    }
    // Any kind without a case above is passed over and gives no value.
    skip(r);
    return std::monostate{};
}

TSoapValue TSoapReader::ReadResponse(const QByteArray& xml, const TSoapInterface& intf,
                                     const TSoapOperation& op, QString* resultText) {
    // The reader works on the decoded QString, so its offsets index doc, which raiseFault needs.
    const QString doc = decode(xml);
    QXmlStreamReader r(doc);
    enterBody(r, doc);
    // A Fault is checked before the response name, so a fault reply always raises the service's
    // error rather than a name mismatch.
    if (r.name() == u"Fault" && r.namespaceUri() == SoapNs::Envelope12)
        raiseFault(r, doc);
    // Anything but the operation's own response, or its own return element, is not its answer.
    const QString responseName = op.Name + QStringLiteral("Response");
    if (r.name() != responseName || r.namespaceUri() != intf.Namespace)
        throw EZeltError(
            QStringLiteral("The reply holds %1 instead of the response %2.")
                .arg(qualified(r.namespaceUri(), r.name()), qualified(intf.Namespace, responseName)));
    TSoapValue result;
    bool found = false;
    while (nextTag(r) == QXmlStreamReader::StartElement) {
        // Only the first matching child is read; later ones with the same name, and all other
        // children, are skipped.
        if (!found && r.name() == op.ReturnName && r.namespaceUri() == intf.Namespace) {
            // A number has no empty value: an absent or nil one would pass for zero.
            if (isNil(r) && !hasEmptyValue(op.ReturnKind))
                throw EZeltError(QStringLiteral("The reply's result %1 is nil instead of a value.")
                                     .arg(qualified(intf.Namespace, op.ReturnName)));
            // A simple non-nil result is read here rather than in ReadValue so that its raw text
            // can be handed out. A nil text result goes through ReadValue and becomes monostate.
            if (isSimple(op.ReturnKind) && !isNil(r)) {
                const QString t = text(r);
                if (resultText)
                    *resultText = t;
                result = simpleValue(op.ReturnKind, t);
            } else {
                result = ReadValue(r, op.ReturnKind, op.ReturnClass, op.ItemName);
            }
            found = true;
        } else {
            skip(r);
        }
    }
    // The rest of the document is checked before any result is returned.
    finish(r);
    // A missing text, object or array result leaves result default-constructed; a missing number
    // or Boolean is an error.
    if (!found && !hasEmptyValue(op.ReturnKind))
        throw EZeltError(
            QStringLiteral("The reply holds no result: %1 has no element %2.")
                .arg(qualified(intf.Namespace, responseName), qualified(intf.Namespace, op.ReturnName)));
    return result;
}

void TSoapReader::RaiseIfFault(const QByteArray& xml) {
    QString doc;
    QXmlStreamReader r;
    try {
        doc = decode(xml);
        // The decoded text is fed after construction, so offsets still index doc.
        r.addData(doc);
        enterBody(r, doc);
    } catch (const EZeltError&) {
        // Only errors from decoding and from checking the envelope are swallowed. raiseFault runs
        // outside the try, so a malformed Fault still ends in EZeltError.
        return;
    }
    if (r.name() == u"Fault" && r.namespaceUri() == SoapNs::Envelope12)
        raiseFault(r, doc);
}

TSoapReader::TRequest TSoapReader::ReadRequest(const QByteArray& xml, const TSoapInterface& intf) {
    const QString doc = decode(xml);
    QXmlStreamReader r(doc);
    enterBody(r, doc);
    TRequest out;
    out.ElementName = r.name().toString();
    // The operation is looked up by the local name of the Body's first child; its namespace is not
    // compared.
    out.Operation = intf.FindOperation(out.ElementName);
    if (!out.Operation)
        throw EZeltError(QStringLiteral("Unknown operation \"%1\".").arg(out.ElementName));
    // One slot per parameter, in declaration order. A parameter with no element keeps a
    // default-constructed value, and a repeated one is overwritten.
    out.Args.resize(out.Operation->Params.size());
    while (nextTag(r) == QXmlStreamReader::StartElement) {
        bool used = false;
        for (size_t i = 0; i < out.Operation->Params.size(); ++i) {
            const TSoapParam& p = out.Operation->Params[i];
            if (r.name() == p.Name) {
                // No item name is passed, so an array parameter takes every child element as an
                // item.
                out.Args[i] = ReadValue(r, p.Kind, p.Class);
                used = true;
                break;
            }
        }
        if (!used)
            skip(r);
    }
    finish(r);
    return out;
}
