#pragma once

#include "RunLog.h"
#include "RunOptions.h"
#include "RunOutcome.h"

#include "ZeltDBEditForm.h"
#include <QDateTime>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class Clock;
class TCallStamp;
class QPlainTextEdit;
class TGauge;
class TZeltDBSQLTable;
class TZeltSQLConnection;
class TZeltTouchButton;
class QTimer;
class TKmCarry;

// What the window needs from its surroundings; tests pass a hand-driven clock and a temporary folder.
struct TDEzeriRAZContext {
    Clock* clock = nullptr;     // none: the system clock
    QString exeDir;             // stands in for the executable's folder; empty: the real one
    QString defaultTrackGPSUrl; // service address when the configuration names none; empty: built-in
    QString configFile;         // the configuration; empty: Odolink.ini in exeDir
    QString logDir;             // receives the run log; empty: the configuration's folder
    // Receives every line as it enters the log (the journal, under systemd); none: nobody.
    std::function<void(const QString&)> logSink;
    // When the service account's last call began, across runs; none: this run's calls alone count.
    TCallStamp* callStamp = nullptr;
    QString workDir; // the working folder (for the kilometre carry); empty: the current one
};

// The main window: host of the one-shot job (configuration, session, credentials, update pass) and of
// its log. The job starts one second after creation and closes the window when it ends.
class TDEzeriRAZ : public TZeltDBEditForm {
    Q_OBJECT
public:
    explicit TDEzeriRAZ(TDEzeriRAZContext context = {}, QWidget* parent = nullptr);
    ~TDEzeriRAZ() override;

    // Configuration, as read by LoadConfig.
    QString OraDBName;
    QString NumeFirma;
    QString TrackGPSUser;
    QString TrackGPSParola;
    QString DriverID;
    QString TrackGPSUrl;
    QString TrackGPSCaFile;
    TRunOptions Options;

    QString EroareOracle;
    bool StopFortat = false;

    const QDateTime& OpenDate() const { return FOpenDate; }
    const TRunLog& LogFile() const { return FLogFile; }
    QString LogFileName() const;
    // The file the log went to (a name already taken gets _2, _3, ...); empty until it is written or
    // when it could not be, and then LogProblem() says why.
    const QString& LogWritten() const { return FLogWritten; }
    const QString& LogProblem() const { return FLogProblem; }
    QString ConfigFileName() const { return FConfigFile; }
    bool JobRunning() const { return FJobRunning; }
    // What became of the run so far; complete once the job has finished.
    const TRunOutcome& Outcome() const { return FOutcome; }
    // An error reached the unexpected-error handler outside the job (while closing, say).
    void NoteUnexpectedError() { FOutcome.Fail(TRunOutcome::TFailure::Unexpected); }
    // The monitoring summary's path (relative names from the log's folder); empty without one.
    QString SummaryFileName() const;
    // The window's close has begun (its log is being or has been written), whether or not it
    // finished without an error.
    bool Closed() const { return FClosed; }

    void Timer1Timer();
    void StartUpdate();
    void FaNani(int Secunde);
    // Holds the next service call until 32 s of elapsed time have passed since the previous call
    // began (the provider's rate limit). False when a stop request ended the hold early.
    bool HoldServiceCall();
    void LogFileAdd(const QString& Mesaj);
    void LoadConfig();
    bool ParametriConectareSOAP_OK();
    // Logs every optional key whose value cannot be used; true when there is none.
    bool OptiuniValide();
    bool ConnectToOracle();
    bool CompanySchema_OK();
    void UpdateKMBord();
    // How one vehicle's step ended.
    enum class TVehicleStep {
        Stored,
        Refused, // the distance failed the MaxKmPerDay guard
        Fault,   // the service answered with a fault for this vehicle
        Failure, // the exchange itself failed
    };
    TVehicleStep UpdateVehicleKM(bool& EroareSoap);
    // Reads the current row's last odometer value for UpdateVehicleKM; the reason when it cannot.
    std::optional<QString> ReadKmBord();
    // After faults in a row: whether the account itself answers a cheap call (held and spaced like
    // every call). Stopped: a stop request ended the hold before the call.
    enum class TAccountCheck { Answers, Fails, Stopped };
    TAccountCheck CheckAccount();
    void ZeltTouchButton1Click();
    // A log line stamped with the clock's time of day.
    void Log(const QString& message);

    QPlainTextEdit* Memo1 = nullptr;
    TGauge* gauge = nullptr;
    QTimer* Timer1 = nullptr;
    TZeltTouchButton* ZeltTouchButton1 = nullptr;
    TZeltSQLConnection* ZeltConn = nullptr;

signals:
    // The job has finished (its steps ran or an error left them); the window may stay open.
    void jobFinished();

protected:
    void FormClose(TCloseAction& action) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void FormCreate();
    void PlaceStopButton();
    // Opens the vehicle list and handles its rows; UpdateKMBord closes the pass around it.
    void WalkVehicles(TZeltDBSQLTable* query);
    // With CarryKmFractions: reads the carried fractions at the start of the pass, writes them once
    // at its end (however it ends), a failure logged once.
    void OpenCarry();
    void SaveCarry();
    // A relative TrackGPSCaFile is taken from the configuration's folder.
    void UseServiceTrust();
    // Every call counts at the provider: the next one, in this run or the next, is spaced from it.
    void MarkCallStart();
    Clock& clock() const { return *FClock; }

    Clock* FClock;
    QString FConfigFile;
    QString FLogDir;
    QString FDefaultUrl;
    QString FWorkDir;
    // With CarryKmFractions, for the length of the pass.
    std::unique_ptr<TKmCarry> FCarry;
    QDateTime FOpenDate;
    TRunLog FLogFile;
    bool FJobRunning = false;
    bool FClosed = false;
    bool FWakePending = false;
    bool FHoldWakePending = false;
    // Monotonic reading at which the last service call began; none before the first.
    std::optional<qint64> FLastCallStartMs;
    // The pass's query and current row's last-reading date, for the per-vehicle step.
    TZeltDBSQLTable* FQuery = nullptr;
    QDateTime FDataBord;
    qint64 FKmBord = 0;
    QString FSoapErrorMsg;
    TRunOutcome FOutcome;
    std::function<void(const QString&)> FLogSink;
    TCallStamp* FCallStamp = nullptr;
    QString FLogWritten;
    QString FLogProblem;
};
