#pragma once

#include <QApplication>
#include <QVector>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <functional>

inline double mediana(QVector<double> v) {
    std::sort(v.begin(), v.end());
    return v.isEmpty() ? 0 : v[v.size() / 2];
}

// Runs the registered benchmarks inside an application, offscreen unless a platform is set; antesDeSair
// releases what must go before the application does (the data modules).
inline int executarBenchmarks(int argc, char** argv, const std::function<void()>& antesDeSair = {}) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (antesDeSair) antesDeSair();
    return 0;
}
