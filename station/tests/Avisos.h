// The warnings the station writes to its log (qWarning), collected while a RegistroAvisos lives.
#pragma once

#include <string>
#include <vector>

#include <QString>
#include <QtGlobal>

namespace stationtest {

class RegistroAvisos {
public:
    RegistroAvisos() {
        Linhas().clear();
        anterior_ = qInstallMessageHandler(&Guardar);
    }
    ~RegistroAvisos() { qInstallMessageHandler(anterior_); }
    RegistroAvisos(const RegistroAvisos&) = delete;
    RegistroAvisos& operator=(const RegistroAvisos&) = delete;

    // Every line so far, each ended by a line feed.
    std::string Texto() const {
        std::string t;
        for (const auto& l : Linhas()) t += l + "\n";
        return t;
    }

private:
    static std::vector<std::string>& Linhas() {
        static std::vector<std::string> linhas;
        return linhas;
    }
    static void Guardar(QtMsgType, const QMessageLogContext&, const QString& m) { Linhas().push_back(m.toStdString()); }

    QtMessageHandler anterior_ = nullptr;
};

}  // namespace stationtest
