// MainExtract: one extraction from the two input files to the printed
// resistance. Applies the command-line options to the run's coefficients,
// runs the parser and solver stages in their fixed order and writes
// "res=" with the resistance between the net's two ports; checks that the
// line reached standard output.
#ifndef MAIN_MAINEXTRACT_H
#define MAIN_MAINEXTRACT_H

class MainExtract {
public:
    // argv[1] tech file, argv[2] net polygon file, argv[3] on options;
    // argc must be at least 3. Input errors end the process with status 1.
    static void calcRididaVuvIes(int argc, char** argv);
    // The run of calcRididaVuvIes up to the reduction, grid file included:
    // returns the conductance between the two ports instead of printing.
    // The same arguments; input errors end the process with status 1.
    static double solveNet(int argc, char** argv);
    // Whether conductance g prints as a resistance: 0 (ports apart, printed
    // inf) or positive and finite with a finite reciprocal. NaN, a negative
    // value, infinity and a positive value below the reciprocal of the
    // largest double are not; the run refuses them with an input error
    // line instead of printing nan, a negative or an infinite resistance.
    static bool isPrintable(double g);
    // Flushes standard output. When the stream has failed, now or at an
    // earlier write (a full disk, a file-size limit, a device that takes
    // nothing), writes "-E-: Unable to write standard output." and a line
    // end on standard error and exits with status 1; its own failure there
    // is not reported. (A closed pipe ends the process by SIGPIPE at the
    // write itself.)
    static void finishOutput();
};

#endif
