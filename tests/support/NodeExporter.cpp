/*
 * Runs the packaged exporter as a child process on a loopback port and reads its metrics with
 * curl. Start takes a free port by briefly listening on one, launches the exporter with only the
 * textfile collector, then scrapes every 100 ms until an answer comes, the process ends or 20
 * seconds pass. The destructor asks the process to end and kills it after 5 seconds.
 */
#include "NodeExporter.h"

#include <QDeadlineTimer>
#include <QFileInfo>
#include <QTcpServer>
#include <QThread>

NodeExporter::~NodeExporter() {
    if (FProcess.state() != QProcess::NotRunning) {
        FProcess.terminate();
        if (!FProcess.waitForFinished(5000)) {
            FProcess.kill();
            FProcess.waitForFinished(2000);
        }
    }
}

QString NodeExporter::Binary() {
    const QString path = QStringLiteral("/usr/bin/prometheus-node-exporter");
    return QFileInfo(path).isExecutable() ? path : QString();
}

bool NodeExporter::Start(const QString& textfileFolder) {
    {
        // The probe closes at the end of this block, releasing the port before the exporter is
        // told to listen on it.
        QTcpServer probe;
        if (!probe.listen(QHostAddress::LocalHost)) {
            FError = QStringLiteral("no free loopback port");
            return false;
        }
        FPort = probe.serverPort();
    }
    FProcess.setProcessChannelMode(QProcess::MergedChannels);
    FProcess.start(Binary(),
                   {QStringLiteral("--collector.disable-defaults"), QStringLiteral("--collector.textfile"),
                    QStringLiteral("--collector.textfile.directory=") + textfileFolder,
                    QStringLiteral("--web.listen-address=127.0.0.1:%1").arg(FPort)});
    if (!FProcess.waitForStarted(10000)) {
        FError = FProcess.errorString();
        return false;
    }
    const QDeadlineTimer deadline(20000);
    while (!deadline.hasExpired()) {
        if (FProcess.state() != QProcess::Running) {
            FError = QStringLiteral("node_exporter ended: ") + QString::fromUtf8(FProcess.readAll());
            return false;
        }
        // Scrape sets FError on each failed attempt; the timeout message below replaces the last
        // of those.
        if (!Scrape().isEmpty())
            return true;
        QThread::msleep(100);
    }
    FError = QStringLiteral("node_exporter does not answer: ") + QString::fromUtf8(FProcess.readAll());
    return false;
}

QByteArray NodeExporter::Scrape() {
    QProcess curl;
    curl.start(QStringLiteral("curl"),
               {QStringLiteral("-sf"), QStringLiteral("--max-time"), QStringLiteral("5"),
                QStringLiteral("http://127.0.0.1:%1/metrics").arg(FPort)});
    // A timeout, a crash or any nonzero curl exit counts as failure; with -f an HTTP error status
    // gives a nonzero exit too.
    if (!curl.waitForFinished(10000) || curl.exitStatus() != QProcess::NormalExit || curl.exitCode() != 0) {
        FError = QStringLiteral("scrape failed: ") + QString::fromUtf8(curl.readAllStandardError());
        return {};
    }
    return curl.readAllStandardOutput();
}
