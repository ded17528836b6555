#include "MainTrackGPS.h"

#include "CallStamp.h"
#include "Clock.h"
#include "Gauge.h"
#include "JobSteps.h"
#include "KmCarry.h"
#include "OdolinkConfig.h"
#include "SoapValues.h"
#include "TrackGPS.h"
#include "ZeltActives.h"
#include "ZeltButtons.h"
#include "ZeltColors.h"
#include "ZeltDBError.h"
#include "ZeltDBOwner.h"
#include "ZeltDBSQLTable.h"
#include "ZeltFonts.h"
#include "ZeltFormats.h"
#include "ZeltGuard.h"
#include "ZeltMessageDlg.h"
#include "ZeltSQLConnection.h"
#include "ZeltTexte.h"
#include "ZeltTitle.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTimeZone>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <exception>

namespace {

// The provider counts every call: each one starts at least this long after the previous one began.
constexpr qint64 kServiceCallSpacingMs = 32000;

int secondsOfDay(const QDateTime& t) {
    const QTime tod = t.time();
    return tod.hour() * 3600 + tod.minute() * 60 + tod.second();
}

QString missingKey(const QString& key) {
    return QStringLiteral("Nu ai setat in configurari parametrul \"%1\" ").arg(key);
}

} // namespace

TDEzeriRAZ::TDEzeriRAZ(TDEzeriRAZContext context, QWidget* parent)
    : TZeltDBEditForm(parent), FClock(context.clock ? context.clock : &systemClock()),
      FConfigFile(!context.configFile.isEmpty() ? context.configFile
                                                : TOdolinkConfig::BesideExecutable(context.exeDir)),
      FLogDir(context.logDir.isEmpty() ? QFileInfo(FConfigFile).path() : context.logDir),
      FDefaultUrl(context.defaultTrackGPSUrl.isEmpty() ? JobSteps::BuiltInServiceUrl()
                                                       : context.defaultTrackGPSUrl),
      FWorkDir(context.workDir), FLogSink(std::move(context.logSink)), FCallStamp(context.callStamp) {
    // Sizes are those of a 120 dpi design, scaled to the screen.
    const double s = logicalDpiY() / 120.0;
    auto px = [s](int v) { return qRound(v * s); };

    setObjectName(QStringLiteral("DEzeriRAZ"));
    setWindowTitle(QStringLiteral("GPS Tracking"));
    SetColor(clOther);
    SetPosition(poScreenCenter);
    setMinimumHeight(px(150));
    setFont(ZeltFonts::FromHeight(QStringLiteral("Tahoma"), px(13)));
    setAttribute(Qt::WA_DeleteOnClose, false);

    auto* bar = new TZeltTitleBar(this);
    bar->setObjectName(QStringLiteral("ZeltTitleBar1"));
    bar->resize(bar->width(), px(31));
    bar->SetCaption(windowTitle());
    bar->SetStartColor(clOther);
    bar->SetEndColor(clOther);
    bar->SetGrayed(false);
    // The information label at the title bar's right end, as the window defines it; the job never
    // writes to it.
    auto* info = new TZeltFmtLabel(this);
    info->setObjectName(QStringLiteral("FmtLabelInfo1"));
    info->setGeometry(px(60), px(5), info->width(), px(18));
    info->SetAlignment(taRightJustify);
    info->SetTransparent(true);
    info->setFont(ZeltFonts::FromHeight(QStringLiteral("MS Sans Serif"), px(14)));
    info->SetFontColor(clWhite);
    info->SetShadowColor(clBlack);
    Loaded();

    Memo1 = new QPlainTextEdit(this);
    Memo1->setObjectName(QStringLiteral("Memo1"));
    Memo1->setReadOnly(true);
    Memo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);

    gauge = new TGauge(this);
    gauge->setObjectName(QStringLiteral("gauge"));
    gauge->setFixedHeight(px(27));
    gauge->BackColor = ZeltToQColor(clPaper);
    gauge->ForeColor = QColor(15, 193, 113);
    gauge->TextColor = Qt::white;
    gauge->setFont(ZeltFonts::FromHeight(QStringLiteral("Tahoma"), px(15)));
    gauge->SetProgress(10);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(Memo1, 1);
    layout->addWidget(gauge);
    SetClientSize(px(542), px(191));

    ZeltTouchButton1 = new TZeltTouchButton(this);
    ZeltTouchButton1->setObjectName(QStringLiteral("ZeltTouchButton1"));
    ZeltTouchButton1->SetCaption(QStringLiteral(" X"));
    ZeltTouchButton1->setFont(ZeltFonts::FromHeight(QStringLiteral("Tahoma"), px(13), true));
    ZeltTouchButton1->SetFontColor(clWhite);
    ZeltTouchButton1->resize(px(28), px(30));
    connect(ZeltTouchButton1, &QAbstractButton::clicked, this,
            ZeltGuard(this, [this] { ZeltTouchButton1Click(); }));
    PlaceStopButton();

    ZeltConn = new TZeltSQLConnection(this);
    ZeltConn->setObjectName(QStringLiteral("ZeltConn"));
    ZeltConn->SetParams({QStringLiteral("DriverID=Ora")});

    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(1000);
    connect(Timer1, &QTimer::timeout, this, ZeltGuard(this, [this] { Timer1Timer(); }));
    Timer1->start();

    FormCreate();
}

void TDEzeriRAZ::PlaceStopButton() {
    if (!ZeltTouchButton1)
        return;
    const QRect client = ClientRect();
    ZeltTouchButton1->move(client.right() + 1 - ZeltTouchButton1->width(), client.top());
    ZeltTouchButton1->raise();
}

void TDEzeriRAZ::resizeEvent(QResizeEvent* event) {
    TZeltDBEditForm::resizeEvent(event);
    PlaceStopButton();
}

void TDEzeriRAZ::ZeltTouchButton1Click() {
    const TModalResult answer =
        ZeltMessageDlg(QStringLiteral("``Opresti procesul de actualizare ?  "), TMl1->mlConfirmare->Text(),
                       mtConfirmation, TMsgDlgButtons{mbYes, mbNo}, mbYes, 0);
    // A window closed while the question was open (the question then closes unanswered) has
    // stopped the run; no answer takes that back.
    StopFortat = answer == mrYes || FClosed;
    if (answer == mrYes)
        Log(QStringLiteral("Oprire fortata update "));
}

TDEzeriRAZ::~TDEzeriRAZ() = default;

void TDEzeriRAZ::FormCreate() {
    FOpenDate = clock().now();
    // The log list exists from construction (FLogFile); every run starts without a session.
    if (ZeltConn->Connected())
        ZeltConn->SetConnected(false);
}

QString TDEzeriRAZ::LogFileName() const {
    return TRunLog::FileName(FLogDir, FOpenDate);
}

QString TDEzeriRAZ::SummaryFileName() const {
    if (Options.SummaryFile.isEmpty())
        return QString();
    // A file the run writes: from the log's folder, never from the configuration's (perhaps /etc).
    return QDir(QFileInfo(LogFileName()).absolutePath()).absoluteFilePath(Options.SummaryFile);
}

void TDEzeriRAZ::Timer1Timer() {
    Timer1->stop();
    StartUpdate();
}

void TDEzeriRAZ::StartUpdate() {
    FJobRunning = true;
    // An error is held, not left to unwind, while the job says it has finished.
    std::exception_ptr failure;
    try {
        LoadConfig();
        UseServiceTrust();
        if (!ConnectToOracle()) {
            Log(QStringLiteral("Eroare la conectare la Oracle "));
            FOutcome.Fail(TRunOutcome::TFailure::Session);
        } else {
            // Both checks always run, so one run shows every configuration line at once.
            const bool credentials = ParametriConectareSOAP_OK();
            const bool options = OptiuniValide();
            if (credentials && options)
                UpdateKMBord();
            else
                FOutcome.Fail(TRunOutcome::TFailure::Configuration);
        }
        close();
    } catch (const EZeltDBError&) {
        failure = std::current_exception();
        // It goes on to the unexpected-error handler: a statement of the pass failed.
        FOutcome.Fail(TRunOutcome::TFailure::Database);
    } catch (...) {
        failure = std::current_exception();
        // It goes on to the unexpected-error handler: the run did not complete.
        FOutcome.Fail(TRunOutcome::TFailure::Unexpected);
    }
    FJobRunning = false;
    emit jobFinished();
    if (failure)
        std::rethrow_exception(failure);
}

void TDEzeriRAZ::FaNani(int Secunde) {
    const int start = secondsOfDay(clock().now());
    auto elapsed = [&] {
        int s = secondsOfDay(clock().now()) - start;
        if (s < 0)
            s += 86400;
        return s;
    };
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    while (!StopFortat && elapsed() < Secunde) {
        // Sleep until something happens or the clock reaches its next whole second.
        if (!FWakePending) {
            FWakePending = true;
            const QDateTime now = clock().now();
            clock().wakeAt(now.addMSecs(1000 - now.time().msec()), this, [this] { FWakePending = false; });
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    }
}

bool TDEzeriRAZ::HoldServiceCall() {
    if (!FLastCallStartMs && FCallStamp) {
        // Another run of the account may have called just before: its call counts too.
        const qint64 due = TCallStamp::FirstCallDue(FCallStamp->Read(), FOpenDate.toMSecsSinceEpoch());
        const qint64 wait = due - clock().now().toMSecsSinceEpoch();
        if (wait > 0)
            FLastCallStartMs = clock().monotonicMs() + wait - kServiceCallSpacingMs;
    }
    if (!FLastCallStartMs)
        return true;
    const qint64 due = *FLastCallStartMs + kServiceCallSpacingMs;
    while (clock().monotonicMs() < due) {
        if (StopFortat)
            return false;
        if (!FHoldWakePending) {
            FHoldWakePending = true;
            clock().wakeAt(clock().now().addMSecs(due - clock().monotonicMs()), this,
                           [this] { FHoldWakePending = false; });
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
        if (StopFortat)
            return false;
    }
    return true;
}

void TDEzeriRAZ::LogFileAdd(const QString& Mesaj) {
    if (!FLogFile.Add(Mesaj))
        return;
    if (FLogSink)
        FLogSink(Mesaj);
    QString shown = Mesaj;
    shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(u'\r', u'\n');
    Memo1->appendPlainText(shown);
    Memo1->verticalScrollBar()->setValue(Memo1->verticalScrollBar()->maximum());
    QCoreApplication::processEvents(QEventLoop::AllEvents);
}

void TDEzeriRAZ::Log(const QString& message) {
    LogFileAdd(TRunLog::Line(clock().now(), message));
}

void TDEzeriRAZ::LoadConfig() {
    const TOdolinkConfig c = TOdolinkConfig::Load(ConfigFileName(), FDefaultUrl);
    OraDBName = c.OraDBName;
    NumeFirma = c.NumeFirma;
    TrackGPSUser = c.TrackGPSUser;
    TrackGPSParola = c.TrackGPSParola;
    DriverID = c.DriverID;
    TrackGPSUrl = c.TrackGPSUrl;
    TrackGPSCaFile = c.TrackGPSCaFile;
    Options = c.Options;
}

void TDEzeriRAZ::UseServiceTrust() {
    JobSteps::UseServiceTrust(TrackGPSCaFile, QFileInfo(FConfigFile).absolutePath());
}

bool TDEzeriRAZ::ParametriConectareSOAP_OK() {
    bool ok = true;
    if (TrackGPSUser.isEmpty()) {
        Log(missingKey(QStringLiteral("TrackGPSUser")));
        ok = false;
    }
    if (TrackGPSParola.isEmpty()) {
        Log(missingKey(QStringLiteral("TrackGPSParola")));
        ok = false;
    }
    return ok;
}

bool TDEzeriRAZ::OptiuniValide() {
    for (const auto& [key, value] : Options.Invalid)
        Log(QStringLiteral("Valoare invalida pentru parametrul ") + key + QStringLiteral(" : ") + value);
    return Options.Invalid.isEmpty();
}

bool TDEzeriRAZ::ConnectToOracle() {
    bool result = false;
    if (OraDBName.isEmpty()) {
        Log(QStringLiteral("Nu ai setat in configurari parametrul OraDBName"));
        FOutcome.Fail(TRunOutcome::TFailure::Configuration);
        return false;
    }
    if (NumeFirma.isEmpty()) {
        Log(QStringLiteral("Nu ai setat in configurari parametrul NumeFirma"));
        FOutcome.Fail(TRunOutcome::TFailure::Configuration);
        return false;
    }
    JobSteps::ConfigureSession(*ZeltConn, DriverID, OraDBName, QFileInfo(FConfigFile).absolutePath());
    try {
        ZeltConn->SetConnected(true);
        result = ZeltConn->Connected();
        if (result)
            Log(QStringLiteral("Conectat la Oracle "));
        DefaultSQLConnection = ZeltConn;
        ZeltConn->SetAdmin(NumeFirma);
        if (result)
            result = CompanySchema_OK();
        if (!result && ZeltConn->Connected())
            FOutcome.Fail(TRunOutcome::TFailure::Company);
        if (!result)
            Log(QStringLiteral("Nu ma pot conecta la firma : ") + NumeFirma);
        else
            Log(QStringLiteral("Conectat la firma : ") + NumeFirma + u'/' + OraDBName);
    } catch (const EZeltError& e) {
        result = false;
        EroareOracle = e.Message();
        EroareOracle.replace(u'\n', QStringLiteral("\r\r"));
        Log(QStringLiteral("Eroare conectare la server oracle : ") + EroareOracle);
    }
    return result;
}

bool TDEzeriRAZ::CompanySchema_OK() {
    // Whatever the reason, the company is not usable; the caller says so.
    return !JobSteps::ProbeCompany(*ZeltConn).has_value();
}

namespace {

const QString kQuestionDate = QStringLiteral("dd.mm.yyyy hh:nn");

} // namespace

void TDEzeriRAZ::UpdateKMBord() {
    Log(QStringLiteral("Start Update Kilometri bord"));
    auto query = std::make_unique<TZeltDBSQLTable>();
    query->SetConnection(ZeltConn);
    FQuery = query.get();
    OpenCarry();
    // Every way out releases the query and writes the final line; an error then goes on. The final
    // line processes events, which must not happen while an error unwinds: the error is held
    // meanwhile.
    std::exception_ptr failure;
    try {
        WalkVehicles(query.get());
    } catch (...) {
        failure = std::current_exception();
    }
    FQuery = nullptr;
    query.reset();
    SaveCarry();
    Log(QStringLiteral("Final Update Kilometri bord"));
    if (failure)
        std::rethrow_exception(failure);
}

void TDEzeriRAZ::WalkVehicles(TZeltDBSQLTable* query) {
    query->SetSQLLines(JobSteps::VehicleQuery(Options.OldestReadingFirst));
    query->Open();
    FOutcome.Vehicles = query->RecordCount();
    Log(QString::number(query->RecordCount()) + QStringLiteral("  autovehicole de actualizat "));
    query->First();
    gauge->SetMinValue(0);
    gauge->SetMaxValue(query->RecordCount());
    // Tolerated faults in a row: the third means the service refuses everyone (wrong credentials).
    int faultsInRow = 0;
    while (!query->Eof()) {
        gauge->SetProgress(query->RecNo());
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        FDataBord = query->FieldByName(QStringLiteral("DataBord")).AsDateTime();
        const QString nrInreg = query->FieldByName(QStringLiteral("NrInreg")).AsString();
        const bool tooOld = JobSteps::TooOldToAsk(FDataBord, clock().now());
        // Read before anything is asked: a last value the list cannot read is this vehicle's error,
        // not the end of the pass.
        const std::optional<QString> unreadable = tooOld ? std::nullopt : ReadKmBord();
        // Held before its line, so that the line shows when the question is really asked. A stop
        // during the hold ends the pass as during a wait: this vehicle is asked next run.
        if (!tooOld && !unreadable && !HoldServiceCall())
            break;
        Log(QStringLiteral("Interogare pentru autovehicol ") + nrInreg + QStringLiteral(" DataStart : ") +
            FormatDateTime(kQuestionDate, FDataBord) + QStringLiteral(" DataEnd : ") +
            FormatDateTime(kQuestionDate, clock().now()));

        bool EroareSoap = false;
        if (tooOld) {
            Log(QStringLiteral("Nu pot interoga un interval mai mare de 30 de zile. Vezi : ") + nrInreg);
            ++FOutcome.Skipped;
        } else if (unreadable) {
            Log(QStringLiteral("Eroare citire KmBord pentru ") + nrInreg + QStringLiteral(" : ") +
                *unreadable);
            ++FOutcome.Refused;
        } else {
            TVehicleStep step;
            try {
                step = UpdateVehicleKM(EroareSoap);
            } catch (const EZeltDBError&) {
                // Its reading was not stored: neither asked again this run nor "not asked".
                ++FOutcome.DatabaseFailures;
                throw;
            }
            // A call cut short by the window's close was abandoned, not answered: the vehicle is
            // asked again next run, as one never reached.
            const bool abandoned = step == TVehicleStep::Failure && FClosed;
            if (abandoned)
                EroareSoap = false;
            switch (step) {
            case TVehicleStep::Stored:
                ++FOutcome.Stored;
                faultsInRow = 0;
                break;
            case TVehicleStep::Refused:
                ++FOutcome.Refused;
                faultsInRow = 0;
                break;
            case TVehicleStep::Fault:
                ++FOutcome.ServiceErrors;
                if (Options.ContinueOnServiceFault) {
                    // Three in a row may be the account's (wrong credentials) rather than the
                    // devices': the account itself is asked, and when it answers the pass goes on.
                    if (++faultsInRow < 3) {
                        EroareSoap = false;
                    } else {
                        const TAccountCheck account = CheckAccount();
                        EroareSoap = account == TAccountCheck::Fails;
                        faultsInRow = 0;
                    }
                }
                break;
            case TVehicleStep::Failure:
                if (!abandoned)
                    ++FOutcome.ServiceErrors;
                break;
            }
        }
        if (EroareSoap)
            FOutcome.Fail(TRunOutcome::TFailure::Service);
        if (EroareSoap || StopFortat)
            break;
        query->Next();
    }
    // Ended by a stop (a close, the stop button) with vehicles left: the run is not done.
    if (FOutcome.Failure == TRunOutcome::TFailure::None && FOutcome.NotAsked() > 0)
        FOutcome.Stopped = true;
}

TDEzeriRAZ::TVehicleStep TDEzeriRAZ::UpdateVehicleKM(bool& EroareSoap) {
    EroareSoap = false;
    FSoapErrorMsg.clear();
    TZeltDBSQLTable& query = *FQuery;

    TTrackGPS client(TrackGPSUser, TrackGPSParola, TrackGPSUrl);
    client.Mute = true;
    const QDateTime DataEnd = clock().now();
    const QString dataEndText = FormatDateTime(kQuestionDate, DataEnd);
    MarkCallStart();
    const double km = client.GetDistanceByIMEI(query.FieldByName(QStringLiteral("CodExtern")).AsString(),
                                               FDataBord, DataEnd, EroareSoap, FSoapErrorMsg);
    const qint64 lastKm = FKmBord;
    double newValue = std::trunc(double(lastKm) + km);
    // With the carry: in whole metres, what earlier readings dropped added in.
    qint64 leftMetres = 0;
    const QString vehicle = query.FieldByName(QStringLiteral("CodNParcAut")).AsString();
    if (FCarry && !EroareSoap && std::fabs(km) < 1e12) {
        const qint64 metres = std::llround(km * 1000.0) +
                              FCarry->Carried(vehicle, lastKm, FormatDateTime(kQuestionDate, FDataBord));
        newValue = double(lastKm + metres / 1000);
        leftMetres = metres % 1000;
    }
    // The service answered, but with something that is not a distance: a fault of this vehicle.
    bool notDistance = false;
    if (!EroareSoap) {
        // Stored, such a value would stop every later run at this vehicle.
        const QString returned = client.LastResultText().trimmed();
        FSoapErrorMsg = JobSteps::NotStorable(
            km, returned.isEmpty() ? SoapLexical::FormatDouble(km) : returned, lastKm, newValue);
        EroareSoap = notDistance = !FSoapErrorMsg.isEmpty();
    }
    if (EroareSoap) {
        Log(QStringLiteral("Eroare server SOAP : ") + FSoapErrorMsg);
        return notDistance || client.LastErrorIsFault() ? TVehicleStep::Fault : TVehicleStep::Failure;
    }
    if (Options.MaxKmPerDay) {
        // The vehicle keeps its last reading: the next run asks the longer interval again.
        const QString nrInreg = query.FieldByName(QStringLiteral("NrInreg")).AsString();
        const double days = std::max(1.0, double(FDataBord.msecsTo(DataEnd)) / 86400000.0);
        const QString refused = QStringLiteral("KM respinsi : ") + FormatFloat(QStringLiteral("0.000"), km) +
                                QStringLiteral(" pentru ") + nrInreg;
        if (km < 0) {
            Log(refused + QStringLiteral(" (negativ)"));
            return TVehicleStep::Refused;
        }
        if (km > *Options.MaxKmPerDay * days) {
            Log(refused + QStringLiteral(" (peste ") + Options.MaxKmPerDayText + QStringLiteral(" km/zi)"));
            return TVehicleStep::Refused;
        }
    }

    const qint64 newKm = qint64(newValue);
    Log(QStringLiteral("KM returnati : ") + FormatFloat(QStringLiteral("0.000"), km));
    const QDate asked = clock().now().date();
    const QString prefix = GetDBOwnerPrefix();
    const QString insert =
        QStringLiteral("INSERT ") + u'\r' + QStringLiteral("INTO ") + u'\r' + prefix +
        QStringLiteral(" NPARC0(CODNPARC0, CODNPARCAUT, DATABORD, KMBORD, AN, LUNA) ") + u'\r' +
        QStringLiteral("VALUES(") + prefix + QStringLiteral("SEQ_NPARC0_CODNPARC0.NEXTVAL, ") +
        query.FieldByName(QStringLiteral("CodNParcAut")).AsString() + QStringLiteral(",TO_DATE('") +
        dataEndText + QStringLiteral("', 'DD.MM.YYYY hh24:MI')") + QStringLiteral(", ") +
        QString::number(newKm) + u',' + QString::number(asked.year()) + u',' +
        QString::number(asked.month()) + u')';
    ZeltConn->ExecuteDirect(insert);
    ZeltConn->ExecuteDirect(QStringLiteral("COMMIT"));
    if (FCarry)
        FCarry->Keep(vehicle, newKm, dataEndText, leftMetres);
    if (query.RecNo() < query.RecordCount())
        FaNani(32);
    return TVehicleStep::Stored;
}

void TDEzeriRAZ::OpenCarry() {
    FCarry.reset();
    if (!Options.CarryKmFractions)
        return;
    // Keyed by the database as the run opened it: the embedded engine's folder by its real path.
    QString database = ZeltConn->ParamValue(QStringLiteral("DataBase"));
    if (DriverID.compare(u"SQLite", Qt::CaseInsensitive) == 0 &&
        !QFileInfo(database).canonicalFilePath().isEmpty())
        database = QFileInfo(database).canonicalFilePath();
    FCarry = std::make_unique<TKmCarry>(
        TKmCarry::FileName(FWorkDir.isEmpty() ? QDir::currentPath() : FWorkDir), database, NumeFirma);
    QString error;
    if (!FCarry->Load(&error))
        Log(QStringLiteral("Eroare citire fractiuni km ") + FCarry->Path() + QStringLiteral(" : ") + error);
}

void TDEzeriRAZ::SaveCarry() {
    if (!FCarry)
        return;
    QString error;
    if (!FCarry->Save(&error))
        Log(QStringLiteral("Eroare salvare fractiuni km ") + FCarry->Path() + QStringLiteral(" : ") + error);
    FCarry.reset();
}

std::optional<QString> TDEzeriRAZ::ReadKmBord() {
    try {
        FKmBord = FQuery->FieldByName(QStringLiteral("KmBord")).AsInteger();
        return std::nullopt;
    } catch (const EZeltError& e) {
        FKmBord = 0;
        return e.Message();
    }
}

void TDEzeriRAZ::MarkCallStart() {
    FLastCallStartMs = clock().monotonicMs();
    if (FCallStamp)
        FCallStamp->Write(clock().now().toMSecsSinceEpoch());
}

TDEzeriRAZ::TAccountCheck TDEzeriRAZ::CheckAccount() {
    if (!HoldServiceCall())
        return TAccountCheck::Stopped;
    TTrackGPS client(TrackGPSUser, TrackGPSParola, TrackGPSUrl);
    client.Mute = true;
    bool failed = false;
    QString error;
    MarkCallStart();
    client.GetCars(failed, error);
    if (failed) {
        Log(QStringLiteral("Eroare verificare cont TrackGPS : ") + error);
        return TAccountCheck::Fails;
    }
    Log(QStringLiteral("Verificare cont TrackGPS : contul raspunde, erorile sunt ale dispozitivelor"));
    return TAccountCheck::Answers;
}

void TDEzeriRAZ::FormClose(TCloseAction&) {
    if (FClosed)
        return;
    FClosed = true;
    // Closed before the job began: the run stopped before its list.
    if (Timer1->isActive())
        FOutcome.Stopped = true;
    Timer1->stop();
    // A close from outside while the job runs: the pass stops after the vehicle in hand.
    StopFortat = true;
    try {
        FLogWritten = FLogFile.WriteAndRelease(LogFileName());
    } catch (const std::exception& e) {
        FLogProblem = QString::fromUtf8(e.what());
        throw;
    }
}
