#pragma once

#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

class Conexao;

// The terminal's one settings row. Flags and modes read the way the sale flow compares them: upper-cased and
// trimmed; the Telvo server's address and path keep their case.
struct Configuracao {
    QString numeroCaixa;
    bool menuVisivel = false;
    bool obrigaPreVendaCartao = false;
    QString ipTelvoServer;
    QString pathTelvoServer;
    QString etiqPrecoOuPeso; // 'N', 'P', 'K' or whatever is stored
    QString tamCodBal;       // text on purpose: a bad stored value must reach the label rule as it is
    bool gerouUltimaVenda = false;
    QString ultimaVenda; // as stored; a value that is not a whole number is the export's to refuse
    QString statusSys;
};

// The settings row and the key bindings, on the local database.
class ConfigStore {
  public:
    explicit ConfigStore(Conexao& local) : m_local(local) {}

    // The 36 bindable key names: "A".."Z", then "F3".."F12" (F1 and F2 are fixed).
    static QStringList nomesTeclas();

    // nullopt when the statement failed or the row is missing.
    std::optional<Configuracao> ler();

    // An empty register number is saved as "01".
    bool gravarOutras(const QString& numeroCaixa, bool menuVisivel, bool obrigaPreVendaCartao);
    // Empty tamanho / modo leave the stored value as it is.
    bool gravarBalanca(std::optional<int> tamanho, const QString& modo);
    bool gravarServidor(const QString& ip, const QString& caminho);
    bool marcarStatusSys(const QString& status);

    // The function code bound to a key name ("A".."Z", "F3".."F12"); empty when none or on failure.
    QString funcaoDaTecla(const QString& tecla);
    // The key names bound to a function code, in the table's order; empty on failure.
    QStringList teclasDaFuncao(const QString& codigo);
    // Function code -> the key that shows it in the settings window: of several keys bound to one code, the
    // last in nomesTeclas() order. One statement; nullopt on failure.
    std::optional<QHash<QString, QString>> lerTeclasPorFuncao();
    // Function code -> every key bound to it, in nomesTeclas() order. One statement; nullopt on failure.
    std::optional<QHash<QString, QStringList>> lerTeclasDasFuncoes();
    bool limparTeclas();
    bool gravarTecla(const QString& tecla, const QString& codigo);

    Conexao& conexao() const { return m_local; }

  private:
    Conexao& m_local;
};

// One key box as the settings window saves it: the key name (empty when none is chosen) and the function
// code.
struct LigacaoTecla {
    QString tecla;
    QString funcao;
};

struct TeclaRepetida {
    QString tecla;
    QString primeira; // the function of the earlier binding in the list
    QString segunda;
};

// A key bound to two different functions: saving both would leave one of them without a key. Of several, the
// key whose second binding comes first in the list; nullopt when no key is bound twice. Key names compare
// trimmed and regardless of case.
std::optional<TeclaRepetida> buscarTeclaRepetida(const QList<LigacaoTecla>& ligacoes);

// Points the live Telvo connection at the saved server, so the next command and the next export use it
// without a restart. A session already open on that same server and database is kept. True when the
// connection moved.
bool apontarServidor(Conexao& servidor, const QString& ip, const QString& caminho);

// What a connection test found: connected, or the reason it did not (never the password).
struct ResultadoTesteServidor {
    bool conectou = false;
    QString motivo;
};

// Tries the server on a connection of its own, made and dropped on the calling thread, so it may run on any
// thread; bounded by the connection's own limits (about 5 s whatever the server does).
ResultadoTesteServidor testarServidor(const QString& ip, const QString& caminho);

// A connection test on a thread of its own: a server that never answers holds that thread, not the caller's.
// concluido() is emitted on the thread that called iniciar(). cancelar() lets the test go at once: its answer
// is dropped and the thread ends by itself within the connection's limits.
class TesteServidor : public QObject {
    Q_OBJECT
  public:
    explicit TesteServidor(QObject* parent = nullptr);
    ~TesteServidor() override;

    // False when a test is already running.
    bool iniciar(const QString& ip, const QString& caminho);
    bool emAndamento() const { return m_estado != nullptr; }
    void cancelar();

    struct Estado;

  signals:
    void concluido(const ResultadoTesteServidor& resultado);

  private:
    void entregar(const std::shared_ptr<Estado>& estado, const ResultadoTesteServidor& resultado);
    std::shared_ptr<Estado> m_estado;
};
