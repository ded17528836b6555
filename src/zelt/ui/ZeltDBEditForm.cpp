/*
 * Gives a data-editing form settings kept from one show to the next, a list of controls to hide,
 * and keyboard-driven macros. On show it builds SaveName and KeySaveName and reads the settings;
 * on close it writes them back. CurrentReader and CurrentWriter are set only while ReadSettings or
 * WriteSettings runs, so the Load/Save helpers work only inside ReadMasterObj/ReadChild and
 * WriteMasterObj/WriteChild. Control colours are gathered as getter/setter pairs, and each value
 * is noted before reading so the write can tell what changed. F7, F8, the two stop buttons and
 * right clicks drive a lazily made TZeltAccel, with RecPanel laid over the title bar as a status
 * strip.
 */
#include "ZeltDBEditForm.h"

#include "ZeltAccel.h"
#include "ZeltActives.h"
#include "ZeltButtons.h"
#include "ZeltCommonInfo.h"
#include "ZeltFormats.h"
#include "ZeltGuard.h"
#include "ZeltMessageDlg.h"
#include "ZeltPanel.h"
#include "ZeltPersistent.h"
#include "ZeltTabs.h"
#include "ZeltTitle.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QFile>
#include <QHeaderView>
#include <QKeyEvent>
#include <QScreen>
#include <QTableView>
#include <QTextStream>
#include <QTreeView>

namespace {

// Default for the loaded Top and Left: a result equal to it means the entry was absent, so the
// form moves only when both were stored.
constexpr int kNoPosition = -1000;
// Panel colours that ShowStatus gets while recording and while playing.
constexpr TColor kRecordColor = 0x7C7DFC;
constexpr TColor kPlayColor = 0x80C17C;

// The Base palette role is the background of item views; it is converted between QColor and TColor
// in both directions.
TColor baseColorOf(const QWidget* w) {
    return ZeltFromQColor(w->palette().color(QPalette::Base));
}

void setBaseColor(QWidget* w, TColor color) {
    QPalette pal = w->palette();
    pal.setColor(QPalette::Base, ZeltToQColor(color));
    w->setPalette(pal);
}

// Only a QTableView has fixed cells here, and its horizontal header stands for them. For any other
// grid the fixed colour reads as clBtnFace and setting it does nothing.
QWidget* fixedCellsOf(QWidget* grid) {
    auto* table = qobject_cast<QTableView*>(grid);
    return table ? table->horizontalHeader() : nullptr;
}

TColor fixedColorOf(QWidget* grid) {
    QWidget* header = fixedCellsOf(grid);
    return header ? ZeltFromQColor(header->palette().color(QPalette::Button)) : clBtnFace;
}

void setFixedColor(QWidget* grid, TColor color) {
    if (QWidget* header = fixedCellsOf(grid)) {
        QPalette pal = header->palette();
        pal.setColor(QPalette::Button, ZeltToQColor(color));
        header->setPalette(pal);
    }
}

// The short-date text of the process formats, both ways.
QString qtDatePattern() {
    // Turns the process short-date format into a Qt pattern, where lowercase "mm" would mean
    // minutes. With "dd/mm/yyyy" and separator '.' this gives "dd.MM.yyyy".
    QString pattern = FormatSettings().ShortDateFormat;
    pattern.replace(QStringLiteral("mm"), QStringLiteral("MM"));
    pattern.replace(u'm', u'M');
    pattern.replace(u'/', FormatSettings().DateSeparator);
    return pattern;
}

// Hidden until ShowStatus sizes it and places it at the panel's right; ClickFocus lets it take
// focus only by a click.
TZeltTouchButton* makeStopButton(QWidget* parent, const QString& name, const QString& hint,
                                 const QString& caption) {
    auto* b = new TZeltTouchButton(parent, mkCustom);
    b->setObjectName(name);
    b->SetColor(clWhite);
    b->SetCaptionVisible(true);
    b->SetModalResult(mrNone);
    b->setFocusPolicy(Qt::ClickFocus);
    b->setToolTip(hint);
    b->SetCaption(caption);
    b->resize(200, b->height());
    b->hide();
    return b;
}

} // namespace

TZeltDataSource::TZeltDataSource(QObject* owner) : QObject(owner) {
    setObjectName(QStringLiteral("BaseDS"));
}

TZeltEventProxy::TZeltEventProxy(QObject* owner) : QObject(owner) {
    setObjectName(QStringLiteral("TMP_EventProxy"));
}

// AutoEdit starts off. Each stop-button click goes through the same path as its key: BRecord
// through F7Key, which ends or saves the recording, and BWizzard through F8Key, which stops
// playing.
TZeltDBEditForm::TZeltDBEditForm(QWidget* owner) : TZeltTitleForm(owner) {
    FMainSource = new TZeltDataSource(this);
    FMainSource->AutoEdit = false;
    FEventProxy = new TZeltEventProxy(this);
    IsColorForm = true;
    HideWiz = true;

    RecPanel = new TZeltPanel(this, QStringLiteral("RecPanel"));
    RecPanel->SetBorderWidth(3);
    RecPanel->hide();
    BRecord = makeStopButton(RecPanel, QStringLiteral("BRecord"),
                             QStringLiteral("STOP WIZZARD RECORD#< F7 >"), QStringLiteral("STOP RecordMode"));
    connect(BRecord, &QAbstractButton::clicked, this, ZeltGuard(this, [this] { F7Key(); }));
    BWizzard = makeStopButton(RecPanel, QStringLiteral("BWizzard"),
                              QStringLiteral("STOP WIZZARD PLAY#< F8 >"), QStringLiteral("STOP PlayMode"));
    connect(BWizzard, &QAbstractButton::clicked, this, ZeltGuard(this, [this] { F8Key(); }));
}

// A recording still open when the form is destroyed is saved; the form is then dropped from the
// shared current-form record.
TZeltDBEditForm::~TZeltDBEditForm() {
    if (FAccelObj && WM_RecordMODE)
        FAccelObj->Save();
    WM_PlayMODE = false;
    ZeltCommonInfo::ForgetEditForm(this);
}

// A main-icon title bar is set to 46 pixels tall before RecPanel copies its geometry, so the panel
// covers the bar.
void TZeltDBEditForm::DoLoaded() {
    TZeltTitleForm::DoLoaded();
    TZeltTitleBar* bar = TitleBar();
    if (bar->IconStyle() == isMain)
        bar->resize(bar->width(), 46);
    bar->SetEditForm(this);
    RecPanel->setGeometry(bar->geometry());
}

// ---- settings helpers --------------------------------------------------------------------------

void TZeltDBEditForm::SaveString(const QString& name, const QString& value) {
    if (CurrentWriter)
        CurrentWriter->WriteProperty(KeySaveName, name, value);
}

void TZeltDBEditForm::SaveBoolean(const QString& name, bool value) {
    SaveString(name, value ? QStringLiteral("1") : QStringLiteral("0"));
}

void TZeltDBEditForm::SaveDate(const QString& name, const QDate& value) {
    SaveString(name, FormatDateTime(FormatSettings().ShortDateFormat, QDateTime(value, QTime(0, 0))));
}

// A def of -1 means always write. SaveInteger("Width", 800, -1) writes "800"; SaveInteger("Tab",
// 2, 2) writes nothing.
void TZeltDBEditForm::SaveInteger(const QString& name, int value, int def) {
    if (def == -1 || value != def)
        SaveString(name, QString::number(value));
}

// An empty stored text counts as absent, so an entry cleared with SaveString(name, "") reads back
// as the default.
QString TZeltDBEditForm::LoadString(const QString& name, const QString& def) {
    if (!CurrentReader)
        return def;
    const QString value = CurrentReader->ReadProperty(KeySaveName, name);
    return value.isEmpty() ? def : value;
}

// "1", "-1" and "true" in any case give true; any other non-empty text, such as "0" or "yes",
// gives false.
bool TZeltDBEditForm::LoadBoolean(const QString& name, bool def) {
    const QString value = LoadString(name, QString()).trimmed();
    if (value.isEmpty())
        return def;
    return value == u'1' || value == QStringLiteral("-1") ||
           value.compare(QStringLiteral("true"), Qt::CaseInsensitive) == 0;
}

QDate TZeltDBEditForm::LoadDate(const QString& name, const QDate& def) {
    const QString value = LoadString(name, QString()).trimmed();
    if (value.isEmpty())
        return def;
    // A text that does not match the current date pattern gives an invalid QDate, and the default
    // comes back.
    const QDate d = QDate::fromString(value, qtDatePattern());
    return d.isValid() ? d : def;
}

int TZeltDBEditForm::LoadInteger(const QString& name, int def) {
    const QString value = LoadString(name, QString()).trimmed();
    if (value.isEmpty())
        return def;
    bool ok = false;
    int n = 0;
    // Hex is parsed unsigned and then cast to int. "$FF" and "0xff" both give 255; "12a" fails and
    // returns def.
    if (value.startsWith(u'$'))
        n = int(value.mid(1).toUInt(&ok, 16));
    else if (value.startsWith(QStringLiteral("0x"), Qt::CaseInsensitive))
        n = int(value.mid(2).toUInt(&ok, 16));
    else
        n = value.toInt(&ok);
    // A row that is no number costs only itself: the value as defined stays.
    if (!ok)
        return def;
    // Counts only values actually parsed; a returned default is not counted.
    ++LoadedCount;
    return n;
}

// ---- reading and writing the settings ----------------------------------------------------------

QList<TZeltDBEditForm::ColorSetting> TZeltDBEditForm::ControlColorSettings() {
    // Entries come from the registered grids, trees, tab controls and buttons. A null widget is
    // skipped here, and each lambda checks its QPointer again, so a widget destroyed later reads
    // as 0 and ignores sets.
    QList<ColorSetting> out;
    auto add = [&out](const QString& name, std::function<TColor()> get, std::function<void(TColor)> set) {
        out.append({name, std::move(get), std::move(set), 0});
    };
    for (auto it = Griduri.cbegin(); it != Griduri.cend(); ++it) {
        const QPointer<QWidget> grid = it.value();
        if (!grid)
            continue;
        add(
            it.key() + QStringLiteral("_Color"), [grid] { return grid ? baseColorOf(grid) : 0; },
            [grid](TColor c) {
                if (grid)
                    setBaseColor(grid, c);
            });
        add(
            it.key() + QStringLiteral("_FixColor"), [grid] { return grid ? fixedColorOf(grid) : 0; },
            [grid](TColor c) {
                if (grid)
                    setFixedColor(grid, c);
            });
    }
    for (auto it = Treeuri.cbegin(); it != Treeuri.cend(); ++it) {
        const QPointer<QWidget> tree = it.value();
        if (!tree)
            continue;
        add(
            it.key() + QStringLiteral("_TColor"), [tree] { return tree ? baseColorOf(tree) : 0; },
            [tree](TColor c) {
                if (tree)
                    setBaseColor(tree, c);
            });
    }
    for (auto it = Taburi.cbegin(); it != Taburi.cend(); ++it) {
        // A tab entry that is not a TZeltTabControl gives a null pointer and is skipped.
        const QPointer<TZeltTabControl> tabs = qobject_cast<TZeltTabControl*>(it.value());
        if (!tabs)
            continue;
        add(
            it.key() + QStringLiteral("_MiddleCol"), [tabs] { return tabs ? tabs->MiddleCol() : 0; },
            [tabs](TColor c) {
                if (tabs)
                    tabs->SetMiddleCol(c);
            });
    }
    for (int i = 0; i < Botoane.Count(); ++i) {
        const QPointer<TZeltNiceButton> b = qobject_cast<TZeltNiceButton*>(Botoane.GetButton(i));
        if (!b)
            continue;
        add(
            b->objectName() + QStringLiteral("_Color"), [b] { return b ? b->Color() : 0; },
            [b](TColor c) {
                if (b)
                    b->SetColor(c);
            });
    }
    return out;
}

void TZeltDBEditForm::ReadMasterObj() {
    // Keeps the size and position from before any stored value is applied.
    BufMaxWidth = width();
    BufMaxHeight = height();
    BufTop = y();
    BufLeft = x();
    // The title layer's least tracking size does not count as a minimum of the form's own.
    if (minimumWidth() <= MinTrackSize().width())
        setMinimumWidth(400);
    if (minimumHeight() <= MinTrackSize().height())
        setMinimumHeight(400);

    // Every value is remembered as defined before any row is read, so that a row that cannot be
    // used costs only itself and the close writes only what changed.
    FColorSettings = ControlColorSettings();
    for (ColorSetting& c : FColorSettings)
        c.Old = c.Get();
    // Buttons also keep their own pre-read colour in OldColor.
    for (int i = 0; i < Botoane.Count(); ++i)
        if (auto* b = qobject_cast<TZeltNiceButton*>(Botoane.GetButton(i)))
            b->OldColor = b->Color();

    // Starts from the current position. When Tag is 991 or DynamicWidth is off, top and left stay
    // as they are, FixedPosition becomes true, and PlaceOnScreen leaves the form where it is.
    int top = y();
    int left = x();
    // With Tag 991 the form's own colour, size and position are not read, and FOldColor is not
    // refreshed.
    if (Tag() != 991) {
        FOldColor = Color();
        SetColor(LoadInteger(QStringLiteral("Color"), Color()));
        if (DynamicWidth) {
            const int w = LoadInteger(QStringLiteral("Width"), width());
            const int h = LoadInteger(QStringLiteral("Height"), height());
            resize(w, h);
            top = LoadInteger(QStringLiteral("Top"), kNoPosition);
            left = LoadInteger(QStringLiteral("Left"), kNoPosition);
            // With only one of Top and Left stored the form does not move, and FixedPosition turns
            // false so the form gets centred.
            if (top != kNoPosition && left != kNoPosition)
                move(left, top);
        }
    }
    FixedPosition = top != kNoPosition && left != kNoPosition;

    // Control colours come after the form's own; each falls back to the value it has now.
    for (const ColorSetting& c : std::as_const(FColorSettings))
        c.Set(LoadInteger(c.Name, c.Get()));
}

void TZeltDBEditForm::WriteMasterObj() {
    // For a sizeable form the size and position are written every time, changed or not, because
    // def is -1.
    if (Sizeable()) {
        SaveInteger(QStringLiteral("Width"), width(), -1);
        SaveInteger(QStringLiteral("Height"), height(), -1);
        SaveInteger(QStringLiteral("Top"), y(), -1);
        SaveInteger(QStringLiteral("Left"), x(), -1);
    }
    // A value back at its original is not stored; an entry left from an earlier change would
    // otherwise bring the old colour back at the next show.
    auto saveChanged = [this](const QString& name, TColor value, TColor old) {
        if (value != old)
            SaveInteger(name, value, old);
        else
            SaveString(name, QString());
    };
    saveChanged(QStringLiteral("Color"), Color(), FOldColor);
    // Only the controls whose values were read have a value to compare with.
    for (const ColorSetting& c : std::as_const(FColorSettings))
        saveChanged(c.Name, c.Get(), c.Old);
}

// Without a SaveName nothing is read. An exception in ReadMasterObj also skips ReadChild.
void TZeltDBEditForm::ReadSettings() {
    if (SaveName.isEmpty())
        return;
    CurrentReader = &TZeltPersistenceConfig::GetReader();
    try {
        ReadMasterObj();
        ReadChild();
    } catch (const std::exception&) {
        // A damaged entry ends the reading; what was read so far stays.
    }
    // Cleared on every path, so the Load helpers return defaults outside the read.
    CurrentReader = nullptr;
}

void TZeltDBEditForm::WriteSettings() {
    if (SaveName.isEmpty())
        return;
    CurrentWriter = &TZeltPersistenceConfig::GetWriter();
    try {
        WriteMasterObj();
        WriteChild();
        // Flush is reached only when both write steps succeed.
        CurrentWriter->Flush();
    } catch (const std::exception&) {
        // Nothing is written; the window closes all the same.
    }
    CurrentWriter = nullptr;
}

// ---- showing, hiding, closing ------------------------------------------------------------------

void TZeltDBEditForm::PlaceOnScreen() {
    // Example: on a 1920x1080 screen at the origin, an 800x600 form with Scale 1 goes to (560,
    // 120). A fixed top of 700 is pulled back to 480; a form taller than the screen is put at the
    // screen's top.
    QScreen* s = screen();
    if (!s)
        return;
    const QRect sg = s->geometry();
    int left = x();
    int top = y();
    if (!FixedPosition) {
        left = sg.x() + (sg.width() - width()) / 2;
        top = sg.y() + qRound(120 * Scale());
    }
    if (top + height() > sg.y() + sg.height())
        top = qMax(sg.y(), sg.y() + sg.height() - height());
    if (left + width() > sg.x() + sg.width())
        left = qMax(sg.x(), sg.x() + sg.width() - width());
    move(left, top);
}

void TZeltDBEditForm::DoShow() {
    CollectButtons();
    try {
        // Built only when empty, so later shows reuse the same name and key.
        if (SaveName.isEmpty())
            SaveName = objectName() + u'_' + QString::number(Tag());
        KeySaveName = QStringLiteral("Form@") + SaveName;
        TZeltPersistenceConfig::SetPersistencePath(SaveName);
        ReadSettings();
        // The reader is released whether or not reading threw.
        TZeltPersistenceConfig::ReleaseReader();
    } catch (const std::exception&) {
        CurrentReader = nullptr;
        TZeltPersistenceConfig::ReleaseReader();
    }
    // Placed after reading so that a stored position decides between keeping and centring.
    PlaceOnScreen();
    ZeltCommonInfo::SetCurrentEditForm(this);

    TZeltTitleForm::DoShow();

    if (TZeltFmtLabel* label = LabelInfo()) {
        label->SetAutoSize(true);
        QFont f = label->font();
        f.setBold(false);
        f.setItalic(false);
        f.setUnderline(false);
        f.setStrikeOut(false);
        label->setFont(f);
        PlaceLabelInfo();
    }
    RecPanel->hide();
    RecPanel->lower();
    // Removes every stacked override cursor, not just the top one.
    while (QApplication::overrideCursor())
        QApplication::restoreOverrideCursor();
    LoadHiddenControls();
}

// Reads "<SaveName>_Hidden" from the current directory, one entry per line. Ascunse is replaced
// only when the file opens; otherwise the earlier list stays and is not applied again.
void TZeltDBEditForm::LoadHiddenControls() {
    if (SaveName.isEmpty())
        return;
    QFile f(SaveName + QStringLiteral("_Hidden"));
    if (!f.exists() || !f.open(QIODevice::ReadOnly | QIODevice::Text))
        return;
    Ascunse.clear();
    QTextStream in(&f);
    while (!in.atEnd()) {
        const QString line = in.readLine().trimmed();
        if (!line.isEmpty())
            Ascunse << line;
    }
    ExecHiddens();
}

void TZeltDBEditForm::ExecHiddens() {
    for (const QString& entry : std::as_const(Ascunse)) {
        // Only the text before the first '=' is a name, so "Edit1=x" hides Edit1. RecPanel and its
        // direct children are never hidden.
        const QString name = entry.section(u'=', 0, 0).trimmed();
        if (name.isEmpty())
            continue;
        if (QWidget* w = findChild<QWidget*>(name); w && w != RecPanel && w->parentWidget() != RecPanel)
            w->hide();
    }
}

void TZeltDBEditForm::DoHide() {
    // Leaving record mode on hide also ends play mode and clears the status panel.
    if (WM_RecordMODE) {
        // What was recorded is kept rather than dropped with the window.
        if (FAccelObj)
            FAccelObj->Save();
        HideStatus();
        WM_RecordMODE = false;
        WM_PlayMODE = false;
    }
    TZeltTitleForm::DoHide();
}

// Settings are written before the base close handler runs; the writer is released even after an
// exception.
void TZeltDBEditForm::DoClose(TCloseAction& action) {
    try {
        TZeltPersistenceConfig::SetPersistencePath(SaveName);
        WriteSettings();
    } catch (const std::exception&) {
        CurrentWriter = nullptr;
    }
    TZeltPersistenceConfig::ReleaseWriter();
    TZeltTitleForm::DoClose(action);
}

void TZeltDBEditForm::WindowActivated() {
    // Read before the base handler runs, so play resumes only on the first activation of a visible
    // form that is in play mode.
    const bool first = !Activated && isVisible();
    TZeltTitleForm::WindowActivated();
    ZeltCommonInfo::SetCurrentEditForm(this);
    if (first && WM_PlayMODE)
        PlayMacro();
}

// Only grids that are item views lose their selection.
void TZeltDBEditForm::ClearGridsSelections() {
    for (const QPointer<QWidget>& grid : std::as_const(Griduri))
        if (auto* view = qobject_cast<QAbstractItemView*>(grid.data()))
            view->clearSelection();
}

void TZeltDBEditForm::KillWizard() {
    WM_PlayMODE = false;
}

// ---- macros ------------------------------------------------------------------------------------

TZeltAccel& TZeltDBEditForm::Accel() {
    // The folder is taken at creation; a later change to AccelBaseFolder does not reach an
    // existing engine.
    if (!FAccelObj)
        FAccelObj = std::make_unique<TZeltAccel>(this, AccelBaseFolder);
    return *FAccelObj;
}

bool TZeltDBEditForm::PreviewKey(QKeyEvent* event) {
    // Only keys with no modifier other than the keypad one count, so Shift+F7 goes to the base
    // class. When Tag is -999999 both keys go there too, as does F7 while playing.
    const bool plain = !(event->modifiers() & ~Qt::KeypadModifier);
    if (Tag() != -999999 && plain) {
        if (event->key() == Qt::Key_F7 && !WM_PlayMODE) {
            F7Key();
            return true;
        }
        if (event->key() == Qt::Key_F8) {
            F8Key();
            return true;
        }
    }
    return TZeltTitleForm::PreviewKey(event);
}

// Example: a title bar 800 wide with border 3 gives a 795-wide panel and a button at x 592, y 3,
// with height equal to the bar's minus 6. Only the given stop button is visible.
void TZeltDBEditForm::ShowStatus(const QString& text, TColor color, TZeltTouchButton* stopButton) {
    TZeltTitleBar* bar = TitleBar();
    const QRect g = bar->geometry();
    RecPanel->setGeometry(g.x(), g.y(), qMax(0, g.width() - 5), g.height());
    RecPanel->SetColor(color);
    RecPanel->SetCaption(text);
    BRecord->setVisible(stopButton == BRecord);
    BWizzard->setVisible(stopButton == BWizzard);
    stopButton->setGeometry(RecPanel->width() - RecPanel->BorderWidth() - 200, RecPanel->BorderWidth(), 200,
                            qMax(0, RecPanel->height() - 2 * RecPanel->BorderWidth()));
    RecPanel->show();
    RecPanel->raise();
}

void TZeltDBEditForm::HideStatus() {
    RecPanel->hide();
    BRecord->hide();
    BWizzard->hide();
}

void TZeltDBEditForm::ReportMacroError() {
    if (FAccelObj && !FAccelObj->LastError().isEmpty())
        ZeltMessageDlg(FAccelObj->LastError(), QString(), mtError, {mbOK}, mbOK, -1);
}

// Does nothing while playing. When not recording, a failed Prepare reports the engine's error and
// stays off. When recording, a Save result other than 1 ends the recording; a result of 1 reports
// any error and stays in record mode.
void TZeltDBEditForm::F7Key() {
    if (WM_PlayMODE)
        return;
    TZeltAccel& accel = Accel();
    if (!WM_RecordMODE) {
        if (!accel.Prepare()) {
            ReportMacroError();
            return;
        }
        WM_RecordMODE = true;
    } else if (accel.Save() != 1) {
        WM_RecordMODE = false;
        HideStatus();
        return;
    } else {
        ReportMacroError();
    }
    ShowStatus(QStringLiteral("RecordMode: WIZZARD = ") + accel.RecordSetName() +
                   QStringLiteral(";   Inregistreaza controlul cu <DreaptaMouse> sau < F8 >"),
               kRecordColor, BRecord);
}

void TZeltDBEditForm::F8Key() {
    if (WM_RecordMODE) {
        // While recording, F8 records the focused widget and changes no mode.
        Accel().Record(focusWidget());
        return;
    }
    if (WM_PlayMODE) {
        // A second F8 (or the stop button) ends the playing.
        WM_PlayMODE = false;
        return;
    }
    // A failed Load leaves play mode off without a message.
    if (!Accel().Load())
        return;
    WM_PlayMODE = true;
    PlayMacro();
}

// The continue check reads WM_PlayMODE through a QPointer, so clearing the flag or destroying the
// form ends the check's true answer. After Play returns, members are touched only if the form
// still exists.
void TZeltDBEditForm::PlayMacro() {
    QPointer<TZeltDBEditForm> self(this);
    ShowStatus(QStringLiteral("PlayMode: WIZZARD = ") + Accel().RecordSetName(), kPlayColor, BWizzard);
    Accel().Play([self] { return self && self->WM_PlayMODE; });
    if (!self)
        return;
    WM_PlayMODE = false;
    HideStatus();
}

// Walks up from the widget under the cursor to the first enabled, focusable ancestor, stopping at
// the form. Widgets of another window, the form itself and the two stop buttons are not recorded.
void TZeltDBEditForm::RightClickNotification(QPoint globalPos) {
    if (!WM_RecordMODE)
        return;
    QWidget* w = QApplication::widgetAt(globalPos);
    while (w && w != this && !(w->isEnabled() && w->focusPolicy() != Qt::NoFocus))
        w = w->parentWidget();
    if (!w || w == this || w->window() != this || w == BRecord || w == BWizzard)
        return;
    w->setFocus(Qt::MouseFocusReason);
    Accel().Record(w);
}
