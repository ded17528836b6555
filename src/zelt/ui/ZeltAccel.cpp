/*
 * Records and replays macros on a data-editing form: each step stores one control's component name
 * and current value, and playback finds that control again and gives it the value. The constructor
 * picks the record-set folder and reads the current set's name from Wizzard.ini. Prepare clears
 * the steps and fixes the set's name, Record appends steps, and Save writes them as XML and then
 * stores the name in Wizzard.ini. Load reads a set's file back, sorted by Order, and Play applies
 * the steps in that order. valueOf and applyStep must agree on each control type's text form.
 */
#include "ZeltAccel.h"

#include "ZeltCommonInfo.h"
#include "ZeltError.h"
#include "ZeltIniFile.h"
#include "ZeltXmlFields.h"

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QSaveFile>
#include <QSpinBox>
#include <QTextEdit>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include <algorithm>

namespace {

const QString kIniName = QStringLiteral("Wizzard.ini");
const QString kSection = QStringLiteral("TEMPLATE");
const QString kKey = QStringLiteral("NAME");
const QString kDefaultSet = QStringLiteral("Default");
const QString kRoot = QStringLiteral("ZeltRecordSet");
const QString kStep = QStringLiteral("Step");
// Load refuses a file larger than this and never reads more than this many bytes.
constexpr qint64 kMaxFileSize = 16 * 1024 * 1024;

// A function-local static shared by every instance and replaced through SetNamePrompt. If it is
// replaced with an empty function, Prepare keeps the current name without asking.
TZeltAccel::NamePrompt& prompt() {
    static TZeltAccel::NamePrompt p = [](QWidget* form, const QString& current) -> std::optional<QString> {
        bool ok = false;
        const QString name = QInputDialog::getText(form, QStringLiteral("WIZZARD"),
                                                   QStringLiteral("Numele setului de inregistrari:"),
                                                   QLineEdit::Normal, current, &ok);
        if (!ok)
            return std::nullopt;
        return name;
    };
    return p;
}

// Only the first '&' goes: "&Save" gives "Save", and "A&&B" gives "A&B".
QString withoutFirstAmpersand(QString text) {
    const qsizetype i = text.indexOf(u'&');
    if (i >= 0)
        text.remove(i, 1);
    return text;
}

// The label that names a control: a button's own caption, else a label whose buddy it is.
QString labelOf(QWidget* control) {
    if (auto* b = qobject_cast<QAbstractButton*>(control))
        return b->text();
    // A control that is not a button takes the text of the first label in its window whose buddy
    // it is, and gets an empty label when there is none.
    if (QWidget* form = control->window())
        for (QLabel* l : form->findChildren<QLabel*>())
            if (l->buddy() == control)
                return l->text();
    return QString();
}

QString valueOf(QWidget* control, TZeltAccel::ControlType type) {
    switch (type) {
    case TZeltAccel::ctCheck:
        // Checked state is stored as "1" or "0", which is the exact text applyStep compares
        // against on playback.
        return static_cast<QAbstractButton*>(control)->isChecked() ? QStringLiteral("1")
                                                                   : QStringLiteral("0");
    case TZeltAccel::ctLineEdit:
        return static_cast<QLineEdit*>(control)->text();
    case TZeltAccel::ctComboBox:
        return static_cast<QComboBox*>(control)->currentText();
    case TZeltAccel::ctTextEdit:
        // QPlainTextEdit is not a QTextEdit, so it is tried first, and the static_cast is reached
        // only for a QTextEdit.
        if (auto* p = qobject_cast<QPlainTextEdit*>(control))
            return p->toPlainText();
        return static_cast<QTextEdit*>(control)->toPlainText();
    case TZeltAccel::ctSpinBox:
        return static_cast<QAbstractSpinBox*>(control)->text();
    default:
        return QString();
    }
}

void applyStep(QWidget* control, const TZeltAccelStep& step) {
    // The control gets focus before its value changes, so focus handlers on the form run as they
    // would for a user.
    control->setFocus(Qt::OtherFocusReason);
    // The type comes from the live control, not from the stored step.Type, so a step whose Type
    // was read as ctOther can still be applied.
    switch (TZeltAccel::TypeOf(control)) {
    case TZeltAccel::ctButton:
        static_cast<QAbstractButton*>(control)->click();
        break;
    case TZeltAccel::ctCheck:
        static_cast<QAbstractButton*>(control)->setChecked(step.Value == QStringLiteral("1"));
        break;
    case TZeltAccel::ctLineEdit:
        static_cast<QLineEdit*>(control)->setText(step.Value);
        break;
    case TZeltAccel::ctComboBox: {
        auto* c = static_cast<QComboBox*>(control);
        // When no item matches the text, an editable combo takes it as edit text and a
        // non-editable combo keeps its current item.
        const int i = c->findText(step.Value);
        if (i >= 0)
            c->setCurrentIndex(i);
        else if (c->isEditable())
            c->setEditText(step.Value);
        break;
    }
    case TZeltAccel::ctTextEdit:
        if (auto* p = qobject_cast<QPlainTextEdit*>(control))
            p->setPlainText(step.Value);
        else
            static_cast<QTextEdit*>(control)->setPlainText(step.Value);
        break;
    case TZeltAccel::ctSpinBox:
        // Only QSpinBox and QDoubleSpinBox receive a value; other QAbstractSpinBox kinds just get
        // focus. Text that does not parse gives 0.
        if (auto* s = qobject_cast<QSpinBox*>(control))
            s->setValue(step.Value.toInt());
        else if (auto* d = qobject_cast<QDoubleSpinBox*>(control))
            d->setValue(step.Value.toDouble());
        break;
    default:
        break;
    }
}

// A record set becomes a file name in the set folder: no path, no characters file systems refuse.
bool validSetName(const QString& name) {
    // For example, "a/b", "C:x" and "..", or any name holding a control character, are rejected,
    // while "Set 1" is accepted.
    if (name.isEmpty() || name == u'.' || name == QStringLiteral(".."))
        return false;
    for (QChar c : name)
        if (c.unicode() < 0x20 || QStringLiteral("/\\:*?\"<>|").contains(c))
            return false;
    return true;
}

} // namespace

void TZeltAccel::SetNamePrompt(NamePrompt p) {
    prompt() = std::move(p);
}

// The set name starts as Default. Wizzard.ini can replace it only with a name that passes
// validSetName after trimming.
TZeltAccel::TZeltAccel(QWidget* form, const QString& baseFolder) : FForm(form) {
    if (ZeltCommonInfo::UserName().isEmpty())
        ZeltCommonInfo::SetUserName(QStringLiteral("USER"));
    const QString base = baseFolder.isEmpty() ? QCoreApplication::applicationDirPath() : baseFolder;
    // With no form, both the component name and the caption are empty, and the folder becomes
    // <base>/Accel/_/.
    FFolder = FolderFor(base, form ? form->objectName() : QString(), form ? form->windowTitle() : QString());
    FSetName = kDefaultSet;
    try {
        const QString name =
            ZeltIniFile::fromFile(FFolder + kIniName).ReadString(kSection, kKey, kDefaultSet).trimmed();
        if (validSetName(name))
            FSetName = name;
    } catch (const EZeltError&) {
        // An unreadable Wizzard.ini leaves the default set.
    }
}

QString TZeltAccel::FolderFor(const QString& baseFolder, const QString& componentName,
                              const QString& caption) {
    // Only ASCII letters of the caption are kept. With base "/opt/app", component "frmEdit" and
    // caption "Edit 2: Client", the result is "/opt/app/Accel/frmEdit_EditClient/". The trailing
    // '/' lets callers append file names directly.
    QString letters;
    for (QChar c : caption)
        if ((c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z'))
            letters += c;
    QString base = QDir::fromNativeSeparators(baseFolder);
    if (!base.endsWith(u'/'))
        base += u'/';
    return base + QStringLiteral("Accel/") + componentName + u'_' + letters + u'/';
}

QString TZeltAccel::RecordSetFile() const {
    return FFolder + FSetName + QStringLiteral(".XML");
}

TZeltAccel::ControlType TZeltAccel::TypeOf(const QWidget* control) {
    if (!control)
        return ctOther;
    // Buttons are tested before anything else. A checkable button, check box or radio button is
    // ctCheck and is restored by state; any other button is ctButton and is clicked on playback.
    if (auto* b = qobject_cast<const QAbstractButton*>(control))
        return b->isCheckable() || qobject_cast<const QCheckBox*>(b) || qobject_cast<const QRadioButton*>(b)
                   ? ctCheck
                   : ctButton;
    if (qobject_cast<const QLineEdit*>(control))
        return ctLineEdit;
    if (qobject_cast<const QComboBox*>(control))
        return ctComboBox;
    if (qobject_cast<const QPlainTextEdit*>(control) || qobject_cast<const QTextEdit*>(control))
        return ctTextEdit;
    if (qobject_cast<const QAbstractSpinBox*>(control))
        return ctSpinBox;
    return ctOther;
}

bool TZeltAccel::Prepare() {
    FLastError.clear();
    // When the user cancels, the previous name and steps are kept and LastError stays empty.
    const auto answer = prompt() ? prompt()(FForm.data(), FSetName) : std::optional<QString>(FSetName);
    if (!answer)
        return false;
    const QString name = answer->trimmed();
    if (!validSetName(name)) {
        FLastError =
            QStringLiteral("Numele \"%1\" nu poate fi folosit pentru un set de inregistrari").arg(name);
        return false;
    }
    FSetName = name;
    // Steps are cleared only after a valid name, so a rejected name leaves the earlier recording
    // intact.
    FSteps.clear();
    return true;
}

void TZeltAccel::Record(QWidget* control) {
    if (!control)
        return;
    TZeltAccelStep step;
    // Order numbers go 10, 20, 30, and so on; the third step recorded gets 30.
    step.Order = (int(FSteps.size()) + 1) * 10;
    step.Name = control->objectName().left(100);
    step.Type = TypeOf(control);
    step.Label = withoutFirstAmpersand(labelOf(control)).left(50);
    // Name, Label and Value are cut to 100, 50 and 100 characters, the limits given for
    // TZeltAccelStep.
    step.Value = valueOf(control, ControlType(step.Type)).left(100);
    step.IsDefault = false;
    step.IsModify = true;
    FSteps.append(step);
}

int TZeltAccel::Save() {
    FLastError.clear();
    // An empty recording writes nothing and reports success, so Wizzard.ini keeps naming the
    // previous set.
    if (FSteps.isEmpty())
        return 0;
    try {
        // Any EZeltError raised in this block, including the two thrown here, ends up in LastError
        // and makes the result 1.
        if (!QDir().mkpath(FFolder))
            throw EZeltError(
                QStringLiteral("Nu pot crea folderul %1").arg(QDir::toNativeSeparators(FFolder)));
        QByteArray bytes;
        QXmlStreamWriter w(&bytes);
        w.setAutoFormatting(true);
        w.setAutoFormattingIndent(1);
        w.writeStartDocument();
        w.writeStartElement(kRoot);
        w.writeAttribute(QStringLiteral("version"), QStringLiteral("1"));
        for (const TZeltAccelStep& s : FSteps) {
            w.writeEmptyElement(kStep);
            w.writeAttribute(QStringLiteral("Order"), QString::number(s.Order));
            // Name, Label and Value go through ZeltXmlFields and are read back by
            // ZeltXmlFields::Read in Load; the numeric and flag fields are plain attributes.
            ZeltXmlFields::Write(w, QStringLiteral("Name"), s.Name);
            w.writeAttribute(QStringLiteral("Type"), QString::number(s.Type));
            ZeltXmlFields::Write(w, QStringLiteral("Label"), s.Label);
            ZeltXmlFields::Write(w, QStringLiteral("Value"), s.Value);
            w.writeAttribute(QStringLiteral("IsDefault"),
                             s.IsDefault ? QStringLiteral("1") : QStringLiteral("0"));
            w.writeAttribute(QStringLiteral("IsModify"),
                             s.IsModify ? QStringLiteral("1") : QStringLiteral("0"));
        }
        w.writeEndElement();
        w.writeEndDocument();

        // QSaveFile writes to a temporary file and replaces the set's file only on commit, so a
        // failed write leaves the old file in place.
        QSaveFile f(RecordSetFile());
        if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size() || !f.commit())
            throw EZeltError(QStringLiteral("Nu pot scrie %1: %2")
                                 .arg(QDir::toNativeSeparators(RecordSetFile()), f.errorString()));

        // Wizzard.ini is updated only after the XML file commits, so it never names a set whose
        // file failed to be written.
        ZeltIniFile::WriteKeyToFile(FFolder + kIniName, kSection, kKey, FSetName);
    } catch (const EZeltError& e) {
        FLastError = e.Message();
        return 1;
    }
    return 0;
}

bool TZeltAccel::Load() {
    FSteps.clear();
    QFile f(RecordSetFile());
    // A missing, unreadable or oversized file gives false with FSteps already cleared.
    if (!f.open(QIODevice::ReadOnly) || f.size() > kMaxFileSize)
        return false;
    QXmlStreamReader r(f.read(kMaxFileSize));
    QList<TZeltAccelStep> steps;
    while (!r.atEnd()) {
        if (r.readNext() != QXmlStreamReader::StartElement || r.name() != kStep)
            continue;
        const auto a = r.attributes();
        TZeltAccelStep s;
        bool ok = false;
        // A step with no Order, or one that is not an integer, is skipped, and the other steps
        // still load.
        s.Order = a.value(QStringLiteral("Order")).toInt(&ok);
        if (!ok)
            continue;
        s.Name = ZeltXmlFields::Read(a, QStringLiteral("Name")).value_or(QString());
        // A missing or non-numeric Type becomes 0, which is ctOther.
        s.Type = a.value(QStringLiteral("Type")).toInt();
        s.Label = ZeltXmlFields::Read(a, QStringLiteral("Label")).value_or(QString());
        s.Value = ZeltXmlFields::Read(a, QStringLiteral("Value")).value_or(QString());
        // IsDefault is true only for exactly "1". IsModify is false only for exactly "0", so a
        // missing attribute keeps the struct default of true.
        s.IsDefault = a.value(QStringLiteral("IsDefault")) == u'1';
        s.IsModify = a.value(QStringLiteral("IsModify")) != u'0';
        steps.append(s);
    }
    // A damaged file plays nothing rather than a part of the macro.
    if (r.hasError())
        return false;
    // A stable sort keeps steps with equal Order in the order they appear in the file.
    std::stable_sort(steps.begin(), steps.end(),
                     [](const TZeltAccelStep& a, const TZeltAccelStep& b) { return a.Order < b.Order; });
    FSteps = steps;
    return !FSteps.isEmpty();
}

void TZeltAccel::Play(const std::function<bool()>& playing) {
    for (const TZeltAccelStep& step : std::as_const(FSteps)) {
        // Both the callback and the form are checked before every step, so stopping or closing the
        // form ends playback between steps.
        if (!playing() || !FForm)
            return;
        QWidget* control = FForm->findChild<QWidget*>(step.Name);
        // A step whose control is missing, hidden or disabled is skipped, but events are still
        // processed for it.
        if (control && control->isVisible() && control->isEnabled())
            applyStep(control, step);
        // Events are processed after each step so that the step's effects, such as a dialog a
        // click opens, and any change to the callback's answer take hold before the next step.
        QCoreApplication::processEvents();
    }
}
