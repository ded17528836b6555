#pragma once

#include <QProcess>
#include <QString>

// Debian's prometheus-node-exporter with only its textfile collector, on 127.0.0.1, reading one
// folder: the real consumer of the monitoring summary. Stopped when the object goes.
class NodeExporter {
public:
    NodeExporter() = default;
    ~NodeExporter();
    NodeExporter(const NodeExporter&) = delete;
    NodeExporter& operator=(const NodeExporter&) = delete;

    // Where the package puts it; empty when it is not installed.
    static QString Binary();

    // Starts it on a free loopback port and waits until it answers. False, with Error() set, when it
    // does not.
    bool Start(const QString& textfileFolder);
    // One scrape of /metrics; empty with Error() set on failure.
    QByteArray Scrape();
    const QString& Error() const { return FError; }

private:
    QProcess FProcess;
    quint16 FPort = 0;
    QString FError;
};
