/*
 * Builds the settings text in memory and touches no disk.
 */
#pragma once
// The settings file as the program writes it.

#include <QByteArray>
#include <QString>

inline QByteArray configFile(int port, int version = 1)
{
    // Version fills %1 and port %2, against the parameter order: configFile(42) gives Version 1,
    // Port 42.
    return QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                          "<config Application=\"TarselKorvex\" Version=\"%1\">\n"
                          "  <Port>%2</Port>\n"
                          "</config>\n")
        .arg(QString::number(version), QString::number(port))
        .toUtf8();
}
