#pragma once

#include <QString>
#include <stdexcept>

// An error that a command does not trap: the application's notify() shows its text and the program goes on.
class ErroSistema : public std::runtime_error {
public:
    explicit ErroSistema(const QString& texto) : std::runtime_error(texto.toStdString()), m_texto(texto) {}
    const QString& texto() const { return m_texto; }

private:
    QString m_texto;
};
