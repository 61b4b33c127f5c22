// The blocks the task writer writes for a project, read and placed by the kernel's own block model
// in this process: where the kernel puts each block's nodes, and which blocks it refuses.
#pragma once

#include "emit.h"
#include "numberformat.h"

#include "block_list.h"
#include "indan_param.h"
#include "lib_error.h"
#include "node_diel.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <vector>

namespace quzcheck {

class KernelBlocks {
public:
    // Reads the grid and the blocks as the task writer writes them; each block is placed
    // (`refusals` holds its error, empty when placed). A task that cannot be read fails the test.
    explicit KernelBlocks(const quz::Project& p)
    {
        CQorLibError e;
        const auto num = [](double v) { return quz::formatNumber(v).toStdString(); };
        for (const std::string& l :
             {"X_MIN " + num(p.box.xMin) + ";\n", "X_MAX " + num(p.box.xMax) + ";\n", "Y_MIN " + num(p.box.yMin) + ";\n",
              "Y_MAX " + num(p.box.yMax) + ";\n", "DELTA " + num(p.delta) + ";\n", std::string("TIME 0; 1;\n"),
              std::string("FREQ 1;\n")}) {
            CString line = l.c_str();
            param.Read(line, e);
        }
        param.IsCorrectly(e);
        for (const quz::writer::EmittedBlock& b : quz::writer::buildBlocks(p, false, nullptr, -1, {}, QString(), false)) {
            std::string body = "BLOCK " + std::to_string(b.number) + ";\n";
            for (const QString& l : b.lines)
                body += l.trimmed().toStdString() + "\n";
            CString text = body.c_str();
            list.Add(text, e, &param);
            list.SetLink(b.number, quz::formatNumber(b.linkX).toDouble() * 0.001,
                         quz::formatNumber(b.linkY).toDouble() * 0.001, e);
            ++count;
        }
        EXPECT_EQ(e.IsError(), 0) << e.GetErrorMessage();
        if (e.IsError() || count == 0)
            return;
        input.assign((size_t)param.CalcnX() * param.CalcnY() * 6, 0.0);
        blocks = std::vector<CQorKVHNodeDiel>((size_t)count);
        int k = 0;
        for (CQorKVH_BlockList* b = &list; b && b->GetnBlock() != 0; b = b->GetNext(), ++k) {
            CQorLibError& placed = blocks[(size_t)k].SetBlock(b, param, nullptr, input.data(), &run, "");
            numbers.push_back(b->GetnBlock());
            refusals.push_back(placed.IsError() ? std::string(placed.GetErrorMessage()) : std::string());
        }
    }

    CQorKVH_IndanParam param;
    CQorKVH_BlockList list;
    std::vector<CQorKVHNodeDiel> blocks;
    std::vector<int> numbers;  // each placed block's number
    std::vector<std::string> refusals;
    int count = 0;

private:
    std::vector<double> input;
    std::atomic<int> run{1};
};

}  // namespace quzcheck
