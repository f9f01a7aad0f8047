title: Optimize matrix using C#
language: C/C++
save: C# Files (*.cs), .cs
build:

Add as a file to a C#.NET project.
Add the Optimizer assembly (trnsdn.dll) to the project.
code:
using System;
using Optimizer;

namespace GeneratedByQen
{
	class OptimizeMatrix
	{
		public const string PROB_PATH = "/d/a \"b\"\\c/caf\u00E9.lp";

		[STAThread]
		static void Main(string[] args)
		{
			try {
				TRNS.Init();
			} catch (Exception e) {
				Console.WriteLine("Unable to initialize optimizer: error {0}", e.Message);
				return;
			}
			try {
				TRNSprob problem = new TRNSprob();
				problem.ReadProb(PROB_PATH, "");
				problem.Minim("g");
				problem.WritePrtSol("", "");
			} catch (Exception e) {
				Console.WriteLine("Error while optimizing: {0}", e.Message);
			}
			TRNS.Free();
		}
	}
}
