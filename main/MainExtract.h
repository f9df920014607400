// MainExtract: one extraction from the two input files to the printed
// resistance. Applies the command-line options to the run's coefficients,
// runs the parser and solver stages in their fixed order and writes
// "res=" with the resistance between the net's two ports.
#ifndef MAIN_MAINEXTRACT_H
#define MAIN_MAINEXTRACT_H

class MainExtract {
public:
    // argv[1] tech file, argv[2] net polygon file, argv[3] on options;
    // argc must be at least 3. Input errors end the process with status 1.
    static void calcRididaVuvIes(int argc, char** argv);
};

#endif
