title: Optimize matrix using VB.NET
language: Basic
save: Basic Files (*.vb), .vb
build:

Add as a module to a VB.NET project.
Add the Optimizer assembly (trnsdn.dll) to the project.
code:
Module ModuleTarnel

    Sub Main()
        Dim ret As Integer
        Dim prob As Optimizer.TRNSprob
        Try
            ret = Optimizer.TRNS.Init()
        Catch ex As Exception
            Console.WriteLine("Unable to initialize (error {0})", ex.Message)
            Exit Sub
        End Try
        Try
            prob = New Optimizer.TRNSprob
            prob.ReadProb(("/home/u/Prob.lp.mps"), "")
            prob.Minim("g")
            prob.WritePrtSol("", "")
            prob.Destroy()
            Optimizer.TRNS.Free()
        Catch ex As Exception
            Console.WriteLine("Optimizer returned error: {0}", ex.Message)
        End Try
    End Sub

End Module
