#include "core/OrderedParallelRun.h"

#include <QThread>

#include <algorithm>

QThreadPool& OrderedParallelRun::pool()
{
    // Created on first use and kept for the life of the process; its threads stay once started,
    // so a short run (the re-match of one line) does not pay for starting them again.
    static QThreadPool* const instance = [] {
        auto* created = new QThreadPool();
        created->setMaxThreadCount(std::max(QThread::idealThreadCount(), 1));
        created->setExpiryTimeout(-1);
        return created;
    }();
    return *instance;
}

int OrderedParallelRun::effectiveJobs(int jobs)
{
    return jobs >= 1 ? jobs : std::max(QThread::idealThreadCount(), 1);
}

namespace {
thread_local bool t_poolWorker = false;
}

bool OrderedParallelRun::isPoolWorker()
{
    return t_poolWorker;
}

OrderedParallelRun::WorkerScope::WorkerScope()
    : m_outer(t_poolWorker)
{
    t_poolWorker = true;
}

OrderedParallelRun::WorkerScope::~WorkerScope()
{
    t_poolWorker = m_outer;
}
