#pragma once

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <unistd.h>

#include "platform/childprogram.h"

// This process's memory from its making on: what fake children sent must
// not have been held here. The sanitizer keeps freed blocks aside (its
// quarantine), so memory is measured in the plain build only.
class HeldMemory
{
public:
    HeldMemory() : m_resident(ChildProgram::residentBytes(::getpid())), m_peakKilobytes(peakKilobytes()) {}

    void expectLittleMore() const
    {
#ifndef __SANITIZE_ADDRESS__
        EXPECT_LT(ChildProgram::residentBytes(::getpid()) - m_resident, qint64(8) << 20);
        EXPECT_LT(peakKilobytes() - m_peakKilobytes, 20 * 1024) << "what a program sent was held in this process";
#endif
    }

private:
    static long peakKilobytes()
    {
        rusage use{};
        getrusage(RUSAGE_SELF, &use);
        return use.ru_maxrss;
    }

    qint64 m_resident;
    long m_peakKilobytes;
};
