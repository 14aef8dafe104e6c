#pragma once

#include <QByteArray>
#include <QString>
#include <ibase.h>
#include <memory>
#include <stdexcept>
#include <vector>

// The floor the benchmarks compare with: the same work as statements prepared once on the Firebird client
// library itself, with nothing of the project (nor of Qt's driver) in between. A failure raises Piso::Erro.
namespace Piso {

struct Erro : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// One attachment over TCP, UTF8 as the client character set, as the program connects.
class Banco {
  public:
    // servidor is "host" or "host/porta".
    Banco(const QString& servidor, const QString& arquivo, const QString& senha);
    ~Banco();
    Banco(const Banco&) = delete;
    Banco& operator=(const Banco&) = delete;
    isc_db_handle* handle() { return &m_db; }

  private:
    isc_db_handle m_db = 0;
};

class Transacao {
  public:
    // Read committed, waiting on locks; leitura: read only as well (the server takes it as already
    // committed, so it may stay open without holding back garbage collection).
    explicit Transacao(Banco& banco, bool leitura = false) : m_banco(banco), m_leitura(leitura) {}
    ~Transacao();
    Transacao(const Transacao&) = delete;
    Transacao& operator=(const Transacao&) = delete;
    void iniciar();
    void confirmar();
    void desfazer();
    bool ativa() const { return m_tr != 0; }
    isc_tr_handle* handle() { return &m_tr; }

  private:
    Banco& m_banco;
    bool m_leitura;
    isc_tr_handle m_tr = 0;
};

// A statement prepared once and kept. Parameters are handed over as text or as scaled integers, and the
// server converts them to the column types, as a program binding its values would.
class Comando {
  public:
    Comando(Banco& banco, Transacao& transacao, const char* sql);
    ~Comando();
    Comando(const Comando&) = delete;
    Comando& operator=(const Comando&) = delete;

    void texto(int i, const QByteArray& valor);
    // valor × 10^escala, escala ≤ 0 (e.g. 1234 with -2 is 12.34).
    void inteiro(int i, qint64 valor, int escala = 0);

    // A statement without rows.
    void executar(Transacao& transacao);
    // A select of at most one row, in one exchange with the server; false when there is no row.
    bool executarUma(Transacao& transacao);
    // A select of many rows: opens its cursor; proxima() reads the next row, false past the last (the cursor
    // is then closed).
    void abrir(Transacao& transacao);
    bool proxima();

    bool nulo(int i) const;
    // Trailing blanks removed.
    QByteArray textoSaida(int i) const;
    // The value scaled to `escala` decimals (e.g. -4 for the money type's raw value).
    qint64 inteiroSaida(int i, int escala = 0) const;

  private:
    struct Area;
    isc_stmt_handle m_st = 0;
    std::unique_ptr<Area> m_entrada;
    std::unique_ptr<Area> m_saida;
};

} // namespace Piso
